// The marks above Hungarian capitals in the first line of a label: drawn whole, also in
// a message box.
#include "platform/shell/AccentRoom.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Dark pixels of an image drawn black on white.
int ink(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 160)
                ++n;
    return n;
}

QImage labelImage(QLabel& label)
{
    QPalette p = label.palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::WindowText, Qt::black);
    label.setPalette(p);
    label.setAutoFillBackground(true);
    label.adjustSize();
    return label.grab().toImage();
}

// The text drawn with room all round.
QImage freeImage(const QFont& font, const QString& text)
{
    QImage image(400, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QPoint(0, 60), text);
    return image;
}

struct Installed
{
    QObject* filter = AccentRoom::install(*qApp);
    ~Installed() { delete filter; }
};

} // namespace

TEST(AccentRoom, TheMarksOfTheFirstLineAreDrawnWhole)
{
    const Installed installed;
    for (int size : {8, 9, 12, 16}) {
        for (const QString text : {QStringLiteral("Ön"), QStringLiteral("Őr"), QStringLiteral("Ügy")}) {
            SCOPED_TRACE(QStringLiteral("%1 pt %2").arg(size).arg(text).toStdString());
            QFont font(QStringLiteral("DejaVu Sans"), size);
            QLabel label(text);
            label.setFont(font);
            label.setContentsMargins(0, 0, 0, 0);
            label.ensurePolished();
            EXPECT_EQ(ink(labelImage(label)), ink(freeImage(font, text)));
        }
    }
}

TEST(AccentRoom, AMessageBoxLeavesRoomAboveItsText)
{
    const Installed installed;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Figyelem"),
                    QStringLiteral("Ön még nem készített, biztonsági mentést az adatairól"),
                    QMessageBox::Yes | QMessageBox::No);
    box.ensurePolished();
    box.show();
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    EXPECT_GE(label->contentsRect().top(), AccentRoom::needed(label->font()));
    // A change of font gives the room of the new font, not the sum of both.
    const int base = label->contentsMargins().top() - AccentRoom::needed(label->font());
    QFont bigger = label->font();
    bigger.setPointSize(24);
    label->setFont(bigger);
    EXPECT_EQ(label->contentsMargins().top(), base + AccentRoom::needed(bigger));
}

// A message box's text is word-wrapped and selectable: it is drawn through a text document
// clipped to the text's own rectangle, so the room above the text did not show the marks.
// The ink the label gains from "O" to "Ö" (or "Ő") is the ink of the marks drawn freely.
TEST(AccentRoom, TheWrappedSelectableTextOfAMessageBoxShowsTheMarks)
{
    const Installed installed;
    const QString rest = QStringLiteral(
        " még nem készített, biztonsági mentést az adatairól, a kilépés előtt még van rá "
        "lehetősége, hogy ezt megtegye! Kilép a programból?");
    QFont font;
    auto labelInk = [&](const QString& first) {
        // As the Dialogs seam builds it.
        QMessageBox box(QMessageBox::Question, QStringLiteral("Megerősítés"), first + rest,
                        QMessageBox::Yes | QMessageBox::No);
        box.show();
        auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (!label) {
            ADD_FAILURE() << "no text label";
            return 0;
        }
        EXPECT_TRUE(label->wordWrap());
        EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse);
        font = label->font();
        // The label's rectangle holds the marks above the ascent.
        const QFontMetrics fm(font);
        EXPECT_GE(label->contentsRect().top(), -fm.tightBoundingRect(first).top() - fm.ascent());
        QPalette p = label->palette();
        p.setColor(QPalette::Window, Qt::white);
        p.setColor(QPalette::WindowText, Qt::black);
        label->setPalette(p);
        label->setAutoFillBackground(true);
        return ink(label->grab().toImage());
    };
    const std::pair<QString, QString> pairs[] = {{QStringLiteral("Ön"), QStringLiteral("On")},
                                                 {QStringLiteral("Ősszel"), QStringLiteral("Osszel")}};
    for (const auto& [marked, plain] : pairs) {
        SCOPED_TRACE(marked.toStdString());
        const int gained = labelInk(marked) - labelInk(plain);
        EXPECT_GT(gained, 0);
        EXPECT_EQ(gained, ink(freeImage(font, marked)) - ink(freeImage(font, plain)));
    }
}
