/*
 * Implements the wizard frame. The constructor builds the six pages in their fixed index order,
 * and OnInitDialog creates them as child windows, enlarges the frame to fit them and shows the
 * start page. ShowPage is the only way between pages: it lets the leaving page save and refuse,
 * asks the wizard rules for the real target, loads the target and then sets the buttons from
 * ButtonsFor. OnOK either advances or runs the installation, and the running_ flag shared with
 * OnBack, OnCancel and WM_QUERYENDSESSION makes those ignore or refuse their requests while the
 * run lasts.
 */
#include "ui/InstallDlg.h"

#include "app/Localisation.h"
#include "app/ProductIdentity.h"
#include "resource.h"
#include "ui/AboutDlg.h"
#include "ui/framework/WinApp.h"

namespace sv::ui {
namespace {

// Answers the child's rectangle in the parent's client coordinates, mapping its two corners as a
// pair of points.
RECT ChildRect(HWND parent, HWND child) {
    RECT rect = {};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

std::wstring AboutText() {
    const std::wstring about = FormatCatalogueText(IDS_ABOUT, CatalogueText(IDS_INSTALLER));
    // An empty catalogue text answers empty, and OnInitDialog then adds no About item.
    if (about.empty()) return {};
    return AboutItemText(about, GetLanguageState().rightToLeft);
}

}  // namespace

// pages_ lists the pages in the order of their indices; the members are declared before pages_, so
// they are constructed before their addresses are taken. The start page is given a callback to
// RefreshTexts.
CInstallDlg::CInstallDlg(InstallerState& state, CDlgInstall::InstallRun run, HICON icon)
    : CDialog(IDD_INSTALL_FRAME),
      state_(state),
      start_(state, [this] { RefreshTexts(); }),
      mode_(state),
      path_(state),
      shortcut_(state),
      install_(state, std::move(run)),
      end_(state),
      pages_{&start_, &mode_, &path_, &shortcut_, &install_, &end_},
      icon_(icon) {}

CInstallDlg::~CInstallDlg() = default;

bool CInstallDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Registered as main window so that AfxMessageBox can find an owner when no window is active.
    if (CWinApp* app = AfxGetApp()) app->SetMainWindow(Hwnd());
    SetWindowTextW(Hwnd(), InstallerState::ApplicationTitle().c_str());

    HMENU systemMenu = GetSystemMenu(Hwnd(), FALSE);
    if (systemMenu != nullptr) {
        if (const std::wstring about = AboutText(); !about.empty()) {
            AppendMenuW(systemMenu, MF_SEPARATOR, 0, nullptr);
            AppendMenuW(systemMenu, MF_STRING, IDM_ABOUTBOX, about.c_str());
        }
        // Without maximise and size commands the frame keeps the size LayOutPages gives it;
        // WM_GETMINMAXINFO below keeps it the same when maximised by other means.
        DeleteMenu(systemMenu, SC_MAXIMIZE, MF_BYCOMMAND);
        DeleteMenu(systemMenu, SC_SIZE, MF_BYCOMMAND);
    }

    if (icon_ == nullptr) {
        // The loaded icon belongs to ownedIcon_, which lives as long as the dialog, so the handle
        // given to WM_SETICON stays valid.
        ownedIcon_.reset(static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_PROGRAM),
                                                       IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR)));
        icon_ = ownedIcon_.get();
    }
    if (icon_ != nullptr) SendMessageW(Hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));

    // Pages are created before layout, because LayOutPages reads each page's window size.
    for (CWizardPage* page : pages_) page->Create(Hwnd());
    LayOutPages();
    RefreshTexts();
    // currentPage_ is still -1, so ShowPage skips leaving a page.
    ShowPage(kStartPage);
    // Only Exit remains usable, and it becomes the default button.
    if (state_.installMode == InstallMode::NewerInstalled) {
        EnableWindow(Item(IDOK), FALSE);
        MakeDefault(IDCANCEL);
    }
    return true;
}

void CInstallDlg::LayOutPages() {
    const RECT backdrop = ChildRect(Hwnd(), Item(IDC_BANNER_BACKDROP));
    const RECT separator = ChildRect(Hwnd(), Item(IDC_SEPARATOR));
    RECT client = {};
    GetClientRect(Hwnd(), &client);
    // The pages' area runs from the banner backdrop's right edge to the client's right edge, and
    // from the client top down to the separator.
    const Box area{backdrop.right, client.top, client.right, separator.top};

    std::array<PageSize, kPageCount> sizes{};
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        RECT rect = {};
        GetWindowRect(pages_[i]->Hwnd(), &rect);
        sizes[i] = {rect.right - rect.left, rect.bottom - rect.top};
    }
    // GrowthFor turns the area and the page sizes into the frame's growth and the common bounds of
    // every page.
    const Growth growth = GrowthFor(area, sizes);

    RECT frame = {};
    GetWindowRect(Hwnd(), &frame);
    SetWindowPos(Hwnd(), nullptr, 0, 0, frame.right - frame.left + growth.dx, frame.bottom - frame.top + growth.dy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    const Box& bounds = growth.bounds;
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        SetWindowPos(pages_[i]->Hwnd(), nullptr, bounds.left, bounds.top, bounds.Width(), bounds.Height(),
                     SWP_NOZORDER | SWP_NOACTIVATE);
        // Each page learns how far it grew from its own created size, which can differ per page.
        pages_[i]->GrowBy(bounds.Width() - sizes[i].width, bounds.Height() - sizes[i].height);
    }

    // The backdrop, the separator and the three buttons are adjusted by the same growth so that
    // they keep their places in the enlarged frame.
    AdjustItem(IDC_BANNER_BACKDROP, 0, 0, 0, growth.dy);
    AdjustItem(IDC_SEPARATOR, 0, growth.dy, growth.dx, 0);
    for (const int button : {IDC_BACK, IDOK, IDCANCEL}) AdjustItem(button, growth.dx, growth.dy, 0, 0);
}

void CInstallDlg::RefreshTexts() {
    SetWindowTextW(Hwnd(), InstallerState::ApplicationTitle().c_str());
    if (HMENU systemMenu = GetSystemMenu(Hwnd(), FALSE)) {
        const std::wstring about = AboutText();
        ModifyMenuW(systemMenu, IDM_ABOUTBOX, MF_BYCOMMAND | MF_STRING, IDM_ABOUTBOX, about.c_str());
    }
    RefreshButtons();
    for (CWizardPage* page : pages_) page->RefreshTexts();
}

void CInstallDlg::RefreshButtons() {
    const ButtonStates states = ButtonsFor(currentPage_, state_.installSucceeded);
    // Next reads "Install" on the step that starts the run; Exit replaces Cancel once ButtonsFor
    // says so.
    SetItemText(IDOK, states.nextIsInstall ? CatalogueText(IDS_INSTALL) : CatalogueText(IDS_NEXT) + L"  >");
    SetItemText(IDC_BACK, L"<  " + CatalogueText(IDS_BACK));
    SetItemText(IDCANCEL, states.exitIsExit ? CatalogueText(IDS_EXIT) : CatalogueText(IDS_CANCEL));
}

bool CInstallDlg::ShowPage(int index) {
    // Out-of-range indices change nothing, which covers Back from the first page and Next past the
    // last.
    if (index < 0 || index >= kPageCount) return false;
    if (currentPage_ >= 0) {
        CWizardPage& leaving = Page(currentPage_);
        // The leaving page's saving exchange may refuse, for instance on invalid input; the page
        // then stays visible and false is returned.
        if (!leaving.UpdateData(true)) return false;
        ShowWindow(leaving.Hwnd(), SW_HIDE);
    }
    // The requested index may be replaced by TargetPage, depending on the direction of travel and
    // the custom-installation choice.
    const int target = TargetPage(index, currentPage_, state_.customInstallation);
    // The target is loaded only when it differs from the current page, so re-showing the same page
    // keeps what it displays.
    if (target != currentPage_) Page(target).UpdateData(false);
    currentPage_ = target;
    ShowWindow(Page(target).Hwnd(), SW_SHOW);
    RefreshButtons();

    const ButtonStates states = ButtonsFor(currentPage_, state_.installSucceeded);
    EnableWindow(Item(IDC_BACK), states.backEnabled);
    EnableWindow(Item(IDOK), states.nextEnabled);
    MakeDefault(states.exitIsDefault ? IDCANCEL : IDOK);
    return true;
}

void CInstallDlg::MakeDefault(int id) {
    SendMessageW(Hwnd(), DM_SETDEFID, static_cast<WPARAM>(id), 0);
    // Moving focus to the button through WM_NEXTDLGCTL lets the dialog manager update its
    // default-button state as well.
    SendMessageW(Hwnd(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(id)), TRUE);
}

void CInstallDlg::EnableButtons(bool back, bool next, bool exit) {
    EnableWindow(Item(IDC_BACK), back);
    EnableWindow(Item(IDOK), next);
    EnableWindow(Item(IDCANCEL), exit);
}

void CInstallDlg::OnOK() {
    // Ignores Next while the run is in progress.
    if (running_) return;
    if (currentPage_ != kInstallPage || state_.installSucceeded) {
        ShowPage(currentPage_ + 1);
        return;
    }
    // All three buttons stay disabled during the run; ShowPage and the line enabling Cancel
    // restore them afterwards.
    EnableButtons(false, false, false);
    bool succeeded = false;
    {
        // While the run changes the machine, the system's shutdown waits for it and says why; the
        // frame refuses WM_QUERYENDSESSION meanwhile.
        const std::wstring reason = FormatCatalogueText(IDS_SITUATION_INSTALL, ProductDisplayName(true));
        const bool blocking = ShutdownBlockReasonCreate(Hwnd(), reason.c_str()) != FALSE;
        // The guard clears running_ and ends the shutdown block even when DoInstall throws.
        const ScopeExit unblock([&] {
            running_ = false;
            if (blocking) ShutdownBlockReasonDestroy(Hwnd());
        });
        running_ = true;
        succeeded = install_.DoInstall();
    }
    state_.installSucceeded = succeeded;
    // Re-shows the install page so that its buttons follow the new installSucceeded value.
    ShowPage(kInstallPage);
    // Cancel is enabled again explicitly because EnableButtons disabled it and ShowPage never
    // touches it.
    EnableWindow(Item(IDCANCEL), TRUE);
}

void CInstallDlg::OnBack() {
    if (running_) return;
    ShowPage(currentPage_ - 1);
}

void CInstallDlg::OnCancel() {
    if (running_) return;
    // MB_DEFBUTTON2 makes No the default, so Enter in the confirmation keeps the wizard open.
    if (ExitNeedsConfirmation(state_.installSucceeded, state_.installMode, currentPage_) &&
        AfxMessageBox(CatalogueText(IDS_CONFIRM_EXIT), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    // Any exit after a successful installation ends the modal run with 1, every other exit with 2.
    EndDialog(state_.installSucceeded ? 1 : 2);
}

bool CInstallDlg::OnCommand(int id, int code, HWND control) {
    // The frame's dialog manager handles the keys of its pages too, so Enter on a page's focused
    // push button (Browse) arrives here: such a command belongs to the page that holds it.
    if (control != nullptr && GetParent(control) != Hwnd() && IsChild(Hwnd(), control)) {
        // The command is sent to the control's own parent, the page, with its original id, code
        // and handle.
        SendMessageW(GetParent(control), WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
        return true;
    }
    if (id == IDC_BACK && code == BN_CLICKED) {
        OnBack();
        return true;
    }
    return CDialog::OnCommand(id, code, control);
}

bool CInstallDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) {
    switch (message) {
    case WM_SYSCOMMAND:
        // The system uses the low four bits of a system command, so they are masked before
        // comparing.
        if ((wParam & 0xFFF0) == IDM_ABOUTBOX) {
            CAboutDlg about;
            about.DoModal(Hwnd());
            result = 0;
            return true;
        }
        return false;
    case WM_INITMENUPOPUP:
        // A nonzero high word marks the window menu; minimise is greyed while minimised and
        // restore is offered only then, since maximise is gone.
        if (HIWORD(lParam) != 0) {
            HMENU menu = reinterpret_cast<HMENU>(wParam);
            const bool minimised = IsIconic(Hwnd()) != FALSE;
            EnableMenuItem(menu, SC_MINIMIZE, MF_BYCOMMAND | (minimised ? MF_GRAYED : MF_ENABLED));
            EnableMenuItem(menu, SC_RESTORE, MF_BYCOMMAND | (minimised ? MF_ENABLED : MF_GRAYED));
        }
        return false;
    case WM_GETMINMAXINFO: {
        WINDOWPLACEMENT placement = {};
        placement.length = sizeof placement;
        if (GetWindowPlacement(Hwnd(), &placement)) {
            const RECT& normal = placement.rcNormalPosition;
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            // The maximised size and position equal the normal placement, so maximising cannot
            // change the frame.
            info->ptMaxSize = {normal.right - normal.left, normal.bottom - normal.top};
            info->ptMaxPosition = {normal.left, normal.top};
        }
        result = 0;
        return true;
    }
    case WM_QUERYENDSESSION:
        if (!running_) return false;
        result = FALSE;  // a run that changes the machine is not cut off by a shutdown
        return true;
    case WM_NCDESTROY:
        // Cleared only when this frame is still the main window, so that message boxes do not use
        // a destroyed handle as owner.
        if (CWinApp* app = AfxGetApp(); app != nullptr && app->MainWindow() == Hwnd()) app->SetMainWindow(nullptr);
        return false;
    default:
        return false;
    }
}

}  // namespace sv::ui
