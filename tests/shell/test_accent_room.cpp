// The marks above Hungarian capitals in the first line of a label: drawn whole, also in
// a message box.
#include "platform/shell/AccentRoom.h"

#include <QApplication>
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
