// The ledger window's "NAGYÍTÁS" page: one button per function of the outside analysis tool,
// read from the tool's menu file; a click writes the tool's parameter file and starts it.
#include "uFokarton.h"

#include "core/AppPaths.h"
#include "ledger/LedgerImport.h"
#include "platform/archive/ServiceArchive.h"
#include "platform/dbf/Cp1250.h"
#include "platform/files/SystemError.h"
#include "platform/shell/Dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QGroupBox>
#include <QVBoxLayout>

namespace {

// Holds the index into ToolMenuLines under which the button was made. Dragging changes the
// button's place but not this value.
const char* const kMenuLine = "menuLine";   // a button's own line of ToolMenuLines

// A relative path with backslashes; the callers turn it into a real one with AppPaths::path.
QString toolFolder()
{
    return QStringLiteral("Data\\XML\\Dorva\\");
}

// The order of the buttons follows the mouse while one is dragged; the drag is not a click.
class ToolButtonDrag : public QObject
{
public:
    // The window supplies the button list and does the moving; the parent owns the filter.
    // BuildToolButtons finds it again by the object name set here.
    ToolButtonDrag(TfrmXML* window, QObject* parent)
        : QObject(parent)
        , m_window(window)
    {
        setObjectName(QStringLiteral("toolButtonDrag"));
    }
    // Watches press, move and release of each button it is installed on. Returning true keeps the
    // event from the button, returning false lets it through.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* button = qobject_cast<QPushButton*>(watched);
        if (!button)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() == Qt::LeftButton) {
                // Only remembers where the press began. The button gets the event too, so a press
                // without a drag remains an ordinary click.
                m_pressed = button;
                m_start = e->globalPosition().toPoint();
                m_dragging = false;
            }
            return false;
        }
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (m_pressed != button || !(e->buttons() & Qt::LeftButton))
                return false;
            const QPoint at = e->globalPosition().toPoint();
            // Small movements of the hand stay a click. Once the distance has been reached,
            // m_dragging skips this test, so moving back to the start still counts as dragging.
            if (!m_dragging && (at - m_start).manhattanLength() < QApplication::startDragDistance())
                return false;
            m_dragging = true;
            // Fetched anew on each move, because the previous move may have changed the order.
            const QList<QPushButton*> buttons = m_window->ToolButtons();
            const int from = int(buttons.indexOf(button));
            // Button geometry is relative to bgEgyebek, so the pointer has to be converted to the
            // same coordinates; this also takes scrolling into account.
            const QPoint inGroup = m_window->bgEgyebek->mapFromGlobal(at);
            // Only the height of the pointer counts, since the test uses each button's own centre
            // for the horizontal part. In the 2 pixel gap between buttons, or beyond either end of
            // the list, nothing matches and the button stays where it is.
            int to = from;
            for (int i = 0; i < buttons.size(); ++i)
                if (buttons[i]->geometry().contains(QPoint(buttons[i]->geometry().center().x(), inGroup.y())))
                    to = i;
            if (to != from)
                m_window->MoveToolButton(from, to);
            return true;
        }
        case QEvent::MouseButtonRelease: {
            // Worked out before the two fields are reset, as it depends on both.
            const bool dragged = m_dragging && m_pressed == button;
            m_pressed = nullptr;
            m_dragging = false;
            if (dragged) {
                // The button never sees the release of a drag, so it would stay drawn as pressed.
                // setDown clears that without emitting clicked.
                button->setDown(false);
                return true;
            }
            return false;
        }
        default:
            return false;
        }
    }

private:
    TfrmXML* m_window;
    QPushButton* m_pressed = nullptr;
    QPoint m_start;
    bool m_dragging = false;
};

// The lens is centred on (36, 36) with radius 26, so its rim crosses the diagonal near (54, 54).
// The handle starts at (58, 58), and its round cap, 6 to each side, closes the gap.
QPixmap loupePicture()
{
    QPixmap pic(96, 96);
    pic.fill(Qt::transparent);
    QPainter p(&pic);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 60, 120), 7));
    p.setBrush(QColor(210, 230, 250));
    p.drawEllipse(QRectF(10, 10, 52, 52));
    p.setPen(QPen(QColor(90, 60, 30), 12, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(58, 58), QPointF(86, 86));
    return pic;
}

} // namespace

// Sets up the frame of the page with an empty button area; BuildToolButtons fills that area and
// sets the note below it.
QWidget* TfrmXML::buildToolPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsNagyitas"));
    auto* h = new QHBoxLayout(page);

    auto* left = new QVBoxLayout;
    imgLoupe = new QLabel(page);
    imgLoupe->setObjectName(QStringLiteral("imgLoupe"));
    imgLoupe->setPixmap(loupePicture());
    // A QLabel has no click signal, so the window watches the picture's events itself.
    imgLoupe->installEventFilter(this);
    left->addWidget(imgLoupe);
    left->addStretch(1);
    h->addLayout(left);

    // A long menu scrolls inside the page instead of making the window taller than the
    // screen.
    auto* group = new QVBoxLayout;
    auto* scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("sbEgyebek"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bgEgyebek = new QWidget;
    bgEgyebek->setObjectName(QStringLiteral("bgEgyebek"));
    bgEgyebek->setMinimumWidth(420);
    // one style for every button: a style sheet per button costs more than the button
    bgEgyebek->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding-left: 6px; }"));
    auto* buttons = new QVBoxLayout(bgEgyebek);
    buttons->setSpacing(2);
    // This stretch stays the last item of the layout. New buttons are inserted before it, which
    // keeps them at the top and makes a button's position in the layout equal to its index in
    // ToolButtons.
    buttons->addStretch(1);
    // Not stored in a member: bgEgyebek owns it, and it must stay a direct child to be found
    // later.
    new ToolButtonDrag(this, bgEgyebek);
    scroll->setWidget(bgEgyebek);
    group->addWidget(scroll, 1);
    lblToolMenuNote = new QLabel(page);
    lblToolMenuNote->setObjectName(QStringLiteral("lblToolMenuNote"));
    lblToolMenuNote->setWordWrap(true);
    lblToolMenuNote->setStyleSheet(QStringLiteral("color: #b00000;"));
    lblToolMenuNote->setVisible(false);
    group->addWidget(lblToolMenuNote);
    h->addLayout(group, 2);

    auto* notes = new QGroupBox(QStringLiteral("Fontos tudnivalók"), page);
    notes->setObjectName(QStringLiteral("tsFontos"));
    auto* nv = new QVBoxLayout(notes);
    for (const char* text :
         {"1. Új xml forgalom beolvasása első alkalommal: Ügyfelet választani és az xml - t "
          "beolvasni. ua. xml ismételt alkalmazásakor, elegendő, az Ügyfél kiválasztása!",
          "2. A megjelenő írásképeket - képernyőtől függően - a nagyítás gombbal lehet méretezni. "
          "Ajánlott: eredeti méretet választani.",
          "3. Bezárás: az X jellel, és a felugró Dorva ablak OK gombbal."}) {
        auto* note = new QLabel(QString::fromUtf8(text), notes);
        note->setWordWrap(true);
        nv->addWidget(note);
    }
    nv->addStretch(1);
    h->addWidget(notes, 2);

    auto* right = new QVBoxLayout;
    right->addStretch(1);
    right->addWidget(exitButton(page));
    h->addLayout(right);
    return page;
}

namespace {

// The position after the last line end of any kind (CR LF, LF or a lone CR) in the first
// `limit` bytes; 0 without one.
qsizetype afterLastLineEnd(const QByteArray& bytes, qsizetype limit)
{
    // Searches backwards and returns a count of bytes to keep. For "ab\r\ncd" a limit of 6 gives
    // 4, while a limit of 3 sees only the CR and gives 3, which falls between CR and LF. Empty
    // input starts at -1 and gives 0.
    for (qsizetype i = std::min(limit, bytes.size()) - 1; i >= 0; --i)
        if (bytes[i] == '\n' || bytes[i] == '\r')
            return i + 1;
    return 0;
}

} // namespace

// Reads the menu within a byte limit and a button limit, words a note if either cut something off,
// then replaces all buttons. It may be called again: old lines and buttons go first, and any order
// made by dragging is lost.
void TfrmXML::BuildToolButtons()
{
    ToolMenuLines.clear();
    enum class Cut { None, TooManyLines, LongLine } cut = Cut::None;
    QFile menu(AppPaths::path(toolFolder() + QStringLiteral("KVE2MENU.MES")));
    // No menu file (the tool is not installed) or an unreadable one: no buttons.
    if (menu.open(QIODevice::ReadOnly)) {
        // One byte more than allowed is requested, so a longer result proves that the file goes
        // past the limit.
        QByteArray bytes = menu.read(MaxToolMenuBytes + 1);
        if (bytes.size() > MaxToolMenuBytes) {
            // only whole lines: a line cut by the limit is left out with the rest
            const qsizetype keep = afterLastLineEnd(bytes, MaxToolMenuBytes);
            // The line cut by the limit is too long when it does not end within the limit
            // of its own start either; so much more is read at the most, to say which.
            QByteArray rest = bytes.mid(keep);
            // Tops the dropped part up to one byte over the limit, counted from that line's own
            // start. With a limit of 100 and 90 bytes kept, 11 of the 101 bytes read are left over
            // and up to 90 more are fetched.
            rest += menu.read(MaxToolMenuBytes + 1 - rest.size());
            // the LF of a CR LF the limit fell between belongs to the line kept
            if (keep > 0 && bytes[keep - 1] == '\r' && rest.startsWith('\n')) {
                // Left in place, this LF would pass for the end of the cut line and hide that the
                // line is too long. One more byte is read to make up for it.
                rest.remove(0, 1);
                rest += menu.read(1);
            }
            // The line ends in time if a line end lies within the limit or if the file stops
            // there. The extra byte serves only to show that the file goes on.
            const bool ends = afterLastLineEnd(rest, MaxToolMenuBytes) > 0 || rest.size() <= MaxToolMenuBytes;
            cut = ends ? Cut::TooManyLines : Cut::LongLine;
            bytes.truncate(keep);
        }
        QString text = Cp1250::decode(bytes.constData(), int(bytes.size()));
        // Pairs first: replacing single CRs before this would turn "a\r\nb" into "a\n\nb" and add
        // an empty line.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        // "a\nb\n" splits into "a", "b" and an empty string, which is dropped below. An empty file
        // gives one empty string and so ends as an empty list. Blank lines in between are kept and
        // get a button too.
        ToolMenuLines = text.split(QLatin1Char('\n'));
        // The last line's own line end does not start another line.
        if (!ToolMenuLines.isEmpty() && ToolMenuLines.last().isEmpty())
            ToolMenuLines.removeLast();
        // This replaces an earlier LongLine: when the button limit is what ends the list, an
        // overlong line further down no longer matters.
        if (ToolMenuLines.size() > MaxToolButtons) {
            cut = Cut::TooManyLines;
            ToolMenuLines.resize(MaxToolButtons);
        }
    }
    const QString file = QStringLiteral("A Dorva menüállománya (KVE2MENU.MES) ");
    QString note;
    if (cut == Cut::LongLine)
        note = ToolMenuLines.isEmpty()
                   ? file + QStringLiteral("első sora túl hosszú (több mint %1 KB): egyetlen funkciója "
                                           "sem jeleníthető meg.")
                                .arg(MaxToolMenuBytes / 1024)
                   : file + QStringLiteral("%1. sora túl hosszú (több mint %2 KB): csak az előtte álló "
                                           "%3 funkció gombja látható.")
                                .arg(ToolMenuLines.size() + 1)
                                .arg(MaxToolMenuBytes / 1024)
                                .arg(ToolMenuLines.size());
    else if (cut == Cut::TooManyLines)
        note = ToolMenuLines.isEmpty()
                   ? file + QStringLiteral("sérült vagy túl nagy: egyetlen funkciója sem jeleníthető meg.")
                   : file + QStringLiteral("több funkciót tartalmaz, mint amennyi ezen a lapon elfér: "
                                           "csak az első %1 funkció gombja látható.")
                                .arg(ToolMenuLines.size());
    lblToolMenuNote->setText(note);
    lblToolMenuNote->setVisible(cut != Cut::None);

    // ToolButtons returns its own list, so deleting while walking it is fine. A deleted button
    // leaves the layout by itself, and only the stretch remains.
    for (QPushButton* b : ToolButtons())
        delete b;
    auto* layout = static_cast<QVBoxLayout*>(bgEgyebek->layout());
    QObject* drag = bgEgyebek->findChild<QObject*>(QStringLiteral("toolButtonDrag"),
                                                   Qt::FindDirectChildrenOnly);
    // A caption longer than the button is wide shows nothing more; the line handed over
    // on a click stays whole.
    constexpr int kCaptionCharacters = 200;
    for (int i = 0; i < ToolMenuLines.size(); ++i) {
        // The first ten characters of the line are left out of the caption. The rest is cut to 800
        // before trimming, so a huge line costs little, and then to 200. A line of ten characters
        // or fewer gives a caption of one space.
        auto* b = new QPushButton(QLatin1Char(' ') + ToolMenuLines[i].mid(10, 4 * kCaptionCharacters)
                                                         .trimmed()
                                                         .left(kCaptionCharacters),
                                  bgEgyebek);
        b->setObjectName(QStringLiteral("bgEgyebek%1").arg(i));
        b->setFixedHeight(36);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setProperty(kMenuLine, i);
        b->installEventFilter(drag);
        // The position is looked up at the moment of the click; one captured here would be wrong
        // after the first drag.
        connect(b, &QPushButton::clicked, this,
                [this, b] { bgEgyebekButtonClicked(int(ToolButtons().indexOf(b))); });
        layout->insertWidget(layout->count() - 1, b);
    }
}

// The layout is the only record of the order on screen, so the list is read from it each time. The
// stretch has no widget and is passed over.
QList<QPushButton*> TfrmXML::ToolButtons() const
{
    QList<QPushButton*> buttons;
    QLayout* layout = bgEgyebek->layout();
    for (int i = 0; i < layout->count(); ++i)
        if (auto* b = qobject_cast<QPushButton*>(layout->itemAt(i)->widget()))
            buttons << b;
    return buttons;
}

// The target is the index the button has afterwards. With A, B, C, moving 0 to 2 gives B, C, A,
// and moving 2 to 0 gives C, A, B. An index out of range, or equal ones, changes nothing.
void TfrmXML::MoveToolButton(int from, int to)
{
    const QList<QPushButton*> buttons = ToolButtons();
    if (from < 0 || from >= buttons.size() || to < 0 || to >= buttons.size() || from == to)
        return;
    auto* layout = static_cast<QVBoxLayout*>(bgEgyebek->layout());
    QPushButton* b = buttons[from];
    // Takes the button out of the layout only; it keeps its parent and its connections.
    layout->removeWidget(b);
    layout->insertWidget(to, b);
}

// Takes a position on screen, finds the menu line behind it, writes the parameter file and then
// starts the program. If the file cannot be written, the program is not started.
void TfrmXML::bgEgyebekButtonClicked(int index)
{
    const QList<QPushButton*> buttons = ToolButtons();
    if (index < 0 || index >= buttons.size())
        return;
    // The clicked button's own line, wherever dragging has put the button.
    const int line = buttons[index]->property(kMenuLine).toInt();
    if (line < 0 || line >= ToolMenuLines.size())
        return;
    // The year of the ledger this run imported last; the subject year without one.
    const int year = !xmlFileOpen->text().trimmed().isEmpty() && ImportedYear > 0 ? ImportedYear : 2026;
    // Two lines, each ended by CR LF: the fixed text, client code and year run together without a
    // separator, then the whole menu line trimmed at its ends, including the ten characters the
    // caption leaves out.
    const QString text = QStringLiteral("KESTRO26") + LedgerImport::clientCode(cbUgyfel->currentText()) +
                         QString::number(year) + QStringLiteral("\r\n") + ToolMenuLines[line].trimmed() +
                         QStringLiteral("\r\n");

    const QString folder = AppPaths::path(toolFolder());
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
    // leaves an earlier parameter file as it was.
    QSaveFile parameters(QDir(folder).filePath(QStringLiteral("KESTROPRG.MES")));
    if (!parameters.open(QIODevice::WriteOnly) || parameters.write(Cp1250::encode(text)) < 0 ||
        !parameters.commit()) {
        Dialogs::errorWithDetails(QStringLiteral("A külső elemző program paraméter állománya nem írható:\r\n") +
                                      QDir::toNativeSeparators(parameters.fileName()) + QStringLiteral("\r\n") +
                                      FileErrorText(parameters),
                                  parameters.errorString(), this);
        return;
    }

    const QString program = QDir(folder).filePath(QStringLiteral("DORVA.exe"));
    const QFileInfo fi(AppPaths::resolveCase(program));
    // The program gets no arguments and runs in its own folder, detached, so it goes on when this
    // window closes. A missing file, one that is not executable and a failed start all end in the
    // same warning.
    if (fi.isFile() && fi.isExecutable() &&
        QProcess::startDetached(fi.absoluteFilePath(), {}, fi.absolutePath()))
        return;
    Dialogs::warning(QStringLiteral("A külső elemző program (Dorva) nincs telepítve, ezen a rendszeren "
                                    "nem indítható..."),
                     this);
}

// Returns false unless both Ctrl and Alt are held, meaning the press was not for this method. From
// there on it returns true, whether or not an archive was made.
bool TfrmXML::imgLoupeMouseDown(Qt::KeyboardModifiers modifiers)
{
    if (!(modifiers & Qt::ControlModifier) || !(modifiers & Qt::AltModifier))
        return false;
    const QString testFolder = AppPaths::path(toolFolder() + QStringLiteral("Teszt"));
    // Without the test folder the key combination has no visible effect.
    if (!QFileInfo(testFolder).isDir())
        return true;
    if (Dialogs::message(QStringLiteral("Figyelem"), QStringLiteral("Indulhat a dorva.7z előállítása ?"),
                         Dialogs::Icon::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
                         this) != QMessageBox::Yes)
        return true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The archive is written to the Data folder, outside the folder being packed, so it cannot end
    // up inside itself.
    const ArchiveResult result =
        Pack7zArchive(AppPaths::path(QStringLiteral("Data\\dorva_teszt.7z")), testFolder);
    // Restored before the result is looked at, so neither message appears under a wait cursor.
    QApplication::restoreOverrideCursor();
    if (!result.ok()) {
        Dialogs::errorWithDetails(result.text, result.details, this);
        return true;
    }
    Dialogs::message(QStringLiteral("Figyelem"), QStringLiteral("A dorva.7z előállítása, sikeresen befejezödött..."),
                     Dialogs::Icon::Information, QMessageBox::Ok, QMessageBox::NoButton, this);
    return true;
}
