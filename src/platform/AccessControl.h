// Access control, by topic: the building blocks (SecurityDescriptor.h), the process token and its
// privileges (Token.h), opening an object to the users group (UsersAccess.h), and what users
// share (SharedFolderSecurity.h). Include the header of the topic; this one gathers them for
// callers that use several.
#pragma once

#include "platform/SecurityDescriptor.h"
#include "platform/SharedFolderSecurity.h"
#include "platform/Token.h"
#include "platform/UsersAccess.h"
