#pragma once
// The start screen with the login, and the about box: one window, two modes.
#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;
class TLnkLabel;
class TextControl;

class TfrmNevjegy : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmNevjegy(QWidget* parent = nullptr);

    // What the main window calls. The start screen: on the main window's first
    // activation; true when the user logged in, false when "Kilépés" ended the program
    // (the application has been told to quit). The about box: the "Névjegy" command.
    static bool ShowStartScreen();
    static void ShowAboutBox();

    // "Kilépés" was pressed.
    bool ExitChosen = false;
    // Texts for the main window's status bar: panel 0 the installation role (width 68),
    // panel 2 "32-bit"/"64-bit", panel 3 "rendszergazda"/"nem rendszergazda". Unset, they
    // go straight into the main window's panels.
    std::function<void(int panel, const QString& text, int width)> MainStatus;

    // The service-pack version: the text after "v" in the main title ("1.01").
    static QString VersionNumber();

    // Controls.
    QLabel* Image1 = nullptr;
    QComboBox* cbUsers = nullptr;
    QLabel* lblUser = nullptr;
    QLineEdit* e_jelszo = nullptr;
    QLabel* lblJelszo = nullptr;
    QLabel* Image2 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    TextControl* txNews = nullptr;
    QPushButton* btn2 = nullptr;
    QLabel* lblOS = nullptr;
    QLabel* lblCPU = nullptr;
    QLabel* lblMem = nullptr;
    QLabel* lblVerzio = nullptr;
    QLabel* lblHasznalat = nullptr;
    QLabel* lblUtolsoArchivalasIdeje = nullptr;
    QLabel* lblKamaraiAzonositoNev = nullptr;
    QLabel* lblAlkalmazasMinosege = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusPanel[4] = {};
    QLabel* Image4 = nullptr;
    QLabel* Image5 = nullptr;
    QLabel* Image6 = nullptr;
    TLnkLabel* LnkLabel1 = nullptr;
    TLnkLabel* LnkLabel2 = nullptr;
    TLnkLabel* EMailLabel1 = nullptr;
    TLnkLabel* EMailLabel2 = nullptr;

    // Handlers.
    void FormCreate();
    void FormShow();
    void FormActivate();
    void Button1Click();
    void Button2Click();
    void cbUsersChange();
    bool FormKeyDown(QKeyEvent* event);
    void txNewsViewClicked(int fieldType, const QString& contents);
    void Image4Click();
    void Image5Click();
    void Image6Click();
    void btn2Click();
    void cmRefresh();
    void RefreshSystemInfo();
    // Loads "Data\ujdonságok.doc" into the news pane with its fields marked.
    void LoadNews();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

public:
    void reject() override;

private:
    void buildUi();
    void setStatus(int panel, const QString& text, int mainPanel);
    void setMainStatus(int panel, const QString& text, int width);
    bool m_activatePending = false;
    bool m_leaving = false;
};

extern TfrmNevjegy* frmNevjegy;

// The password of the login, one for both users; an installation setting
// (InstallSettings, "Data\kestro26.ini"). Empty admits an empty field.
QString LoginPassword();
