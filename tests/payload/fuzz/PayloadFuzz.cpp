// libFuzzer target: the header and table parsing and the write operation, fed with arbitrary
// decompressed archives in arbitrary block sizes; inputs starting with "BZh" go through the whole
// reader (decompression, extraction, failure conversion). Files live in memory.
//
// Build and run: see README.md in this folder.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <system_error>

#include "payload/ExtractionState.h"
#include "payload/MemoryStream.h"
#include "payload/PathText.h"
#include "payload/PayloadReader.h"

namespace {

// Keeps each file's bytes in a map keyed by path and answers every other question by a fixed rule,
// so a run never touches the disk.
class MemoryFileSystem : public sv::PayloadFileSystem {
public:
    std::map<sv::Utf16String, std::string> files;

    void PrepareDestination(const sv::Utf16String&) override {}
    std::unique_ptr<sv::OutputFile> CreateOutputFile(const sv::Utf16String& path) override {
        class File : public sv::OutputFile {
        public:
            explicit File(std::string& bytes) : bytes_(bytes) {}
            void Write(const char* data, std::size_t size) override { bytes_.append(data, size); }
            void Close() override {}

        private:
            std::string& bytes_;
        };
        // files[path] adds the entry if it is absent, and clear() empties an earlier file of the
        // same path; the writer holds a reference to the map's string, which stays valid when
        // other entries are added.
        std::string& bytes = files[path];
        bytes.clear();
        return std::make_unique<File>(bytes);
    }
    sv::ReadOutcome ReadBlocks(const sv::Utf16String& path, const BlockSink& sink) override {
        const auto found = files.find(path);
        if (found == files.end()) return sv::ReadOutcome::failed;
        // Bytes reach the sink in 4096-byte pieces, the last one shorter; an empty file calls the
        // sink zero times and still completes, while an unknown path fails.
        for (std::size_t i = 0; i < found->second.size(); i += 4096) {
            sink(found->second.data() + i, std::min<std::size_t>(4096, found->second.size() - i));
        }
        return sv::ReadOutcome::complete;
    }
    void PauseBeforeRetry() override {}
    sv::Utf16String ShellFolder(int csidl) override {
        // kCommonDocuments gives empty text, so a missing shell folder is exercised; any other
        // value gives "V:\\" plus a letter, e.g. 28 gives 'A' + 28 % 26, which is 'C'.
        return csidl == sv::csidl::kCommonDocuments ? sv::Utf16String() : SV_UTF16("V:\\") + sv::Utf16String(1, sv::Utf16Char('A' + csidl % 26));
    }
    // A path counts as a folder when it is non-empty and its length is not a multiple of 3:
    // "V:\\A" (4 characters) is a folder and "I:\\" (3) is not, so both kinds occur.
    bool IsFolder(const sv::Utf16String& path) override { return !path.empty() && path.size() % 3 != 0; }
    std::optional<bool> SameIdentity(const sv::Utf16String&, const sv::Utf16String&) override { return std::nullopt; }
    bool SameAbsolutePath(const sv::Utf16String& a, const sv::Utf16String& b) override { return a == b; }
    std::optional<sv::FileIdentity> Identity(const sv::Utf16String&) override { return std::nullopt; }
    sv::Utf16String AbsolutePathKey(const sv::Utf16String& path) override { return path; }  // as SameAbsolutePath
    void GrantUsersFullAccess(const sv::Utf16String&) override {}
    // A file written here is a plain file of one link; the folders are those IsFolder makes up;
    // nothing is a link.
    sv::PathFacts Inspect(const sv::Utf16String& path) override {
        if (files.count(path) != 0) return sv::PathFacts{true, false, false, 1};
        if (IsFolder(path)) return sv::PathFacts{true, true, false, 1};
        return sv::PathFacts{};
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MemoryFileSystem files;
    const auto observer = [](sv::notification n) {
        // Entries whose size leaves remainder 1 after division by 5 are skipped, so both the skip
        // and the proceed paths run, decided by the input itself.
        if (const auto* begin = std::get_if<sv::notification::file_begin>(&n.event)) {
            return begin->entry.size % 5 == 1 ? sv::notification::skip : sv::notification::proceed;
        }
        return sv::notification::proceed;
    };
    const auto* bytes = reinterpret_cast<const char*>(data);
    // Only inputs that begin with "BZh" take the whole-reader path; all other inputs feed the
    // archive parser directly.
    if (size >= 3 && bytes[0] == 'B' && bytes[1] == 'Z' && bytes[2] == 'h') {
        sv::imemstream in(bytes, size);
        sv::ExtractPayload(in, SV_UTF16("I"), SV_UTF16("S"), {}, observer, files);
        return 0;
    }
    // An empty input has no first byte to choose the block size from.
    if (size == 0) return 0;
    // The first byte picks a block of 1 to 64 bytes, e.g. 0x41 (65) gives 1 + 65 % 64 = 2; the
    // bytes after it form the archive.
    const std::size_t block = 1 + static_cast<unsigned char>(bytes[0]) % 64;
    // The state is made before the try block so the catch handler can pass it to DescribeFailure.
    std::optional<sv::ExtractionState> state;
    state.emplace(SV_UTF16("I"), SV_UTF16("Samples"), SV_UTF16(""), observer, files);
    try {
        const char* archive = bytes + 1;
        const std::size_t length = size - 1;
        for (std::size_t offset = 0; offset < length;) {
            const std::size_t n = std::min(block, length - offset);
            // Write may take fewer bytes than offered, so it is called again until the whole block
            // is consumed.
            for (std::size_t done = 0; done < n;) done += state->Write(archive + offset + done, n - done);
            offset += n;
        }
        state->CompleteTrailingEmptyEntries();
    } catch (...) {
        // Any exception goes to DescribeFailure together with the state, the same failure
        // conversion the whole reader uses; its result is ignored.
        sv::DescribeFailure(std::current_exception(), &*state);
    }
    return 0;
}
