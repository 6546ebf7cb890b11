// The main window: its chrome (shape, dragging, minimise, close, the expand
// bar, the information menu), its preparation at start-up and busy mode.
#pragma once

#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "app/Settings.h"
#include "app/StartupChecks.h"
#include "app/WaitWindow.h"
#include "profiles/Catalogue.h"

class QLineEdit;
class QMenu;

namespace clivora {

class DragBackground;
class MessageService;
class ShellService;
class TForm_about;
class TTarvButton;
class TTarvImage;

class TForm1 : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kWidth = 877;
    static constexpr int kCompactHeight = 516;
    static constexpr int kExpandedHeight = 680;

    TForm1(const ProgramLocation& location, MessageService& messages, ShellService& shell);
    ~TForm1() override;

    // The creation handler: prepares the window and the libraries in their
    // order. On a failure it shows the start-up message and returns its code;
    // the caller then ends the program without showing the window.
    std::optional<QString> FormCreate(const StartupChecks& checks);

    // The windows the chrome opens; they are created after this one.
    void setAboutWindow(TForm_about* about) { about_ = about; }
    void setWaitWindow(TForm_wait* wait);
    BusyMode& Busy() { return *busy_; }

    // Restores the window when minimised and brings it to the front; true when
    // it is the active window afterwards.
    bool BringToFront();

    bool Expanded() const;
    const SettingsStore& Settings() const { return settings_; }
    const ProfileCatalogue* Catalogue() const { return catalogue_ ? &*catalogue_ : nullptr; }

    // Shared state used by the other parts of the window.
    std::string lastOutputFile;
    bool firstShow = true;
    bool mergeOutputs = false;
    int selectedPosition = -1;

    // Backgrounds (compact and expanded).
    DragBackground* MAIN_DUAN = nullptr;
    DragBackground* MAIN_BACK = nullptr;
    // Toolbar.
    TTarvButton* DVD_Button = nullptr;
    TTarvButton* select_Button = nullptr;
    TTarvButton* ADD_video = nullptr;
    TTarvButton* Clear_button = nullptr;
    TTarvButton* Edit_button = nullptr;
    TTarvButton* Option_button = nullptr;
    TTarvButton* TarvButton4 = nullptr;  // information menu
    // Title bar.
    TTarvButton* TarvButton6 = nullptr;  // minimise
    TTarvButton* sys_max = nullptr;      // close
    // Body.
    TTarvImage* LOGO_panel = nullptr;
    TTarvImage* profile_bar = nullptr;
    QLineEdit* EDIT1 = nullptr;
    TTarvButton* TarvButton1 = nullptr;  // choose the output folder
    TTarvButton* TarvButton2 = nullptr;  // open the output folder
    TTarvButton* TarvButton3 = nullptr;  // completion action menu
    TTarvButton* RUN_Button = nullptr;
    TTarvButton* cancel_Button = nullptr;
    TTarvButton* TarvButton5 = nullptr;  // expand / collapse bar
    QMenu* PopupMenu_info = nullptr;

  public slots:
    void TarvButton5Click();
    void TarvButton6Click();
    void sys_maxClick();
    void TarvButton4Click();
    void Help_Content1Click();
    void Email_Support1Click();
    void Product_Info1Click();
    void Check_Latest_Version1Click();
    void About1Click();

  signals:
    // The first show, after pending events ran: the date-based update check
    // starts here.
    void firstShown();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void BuildControls();
    void BuildInfoMenu();
    void Fail(const QString& code);
    void OpenLink(const StringKey& key);

    SettingsStore settings_;
    MessageService& messages_;
    ShellService& shell_;
    TForm_about* about_ = nullptr;
    std::unique_ptr<BusyMode> busy_;
    std::optional<ProfileCatalogue> catalogue_;
    QImage expandBarCompact_;
    QImage expandBarExpanded_;
};

}  // namespace clivora
