#pragma once
// A text label that opens its web address with the desktop when clicked.
#include <QColor>
#include <QLabel>

class TLnkLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TLnkLabel(QWidget* parent = nullptr);

    bool EnableLink = true;
    QColor HotColor = Qt::red;
    QString URL;

    QColor NormalColor() const { return m_normalColor; }
    void setNormalColor(const QColor& c);
    bool HotUnderline = false;
    bool NormalUnderline() const { return m_normalUnderline; }
    void setNormalUnderline(bool on);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

public:
    // The label's click: its click event, then the address when the link is on.
    void Click();

private:
    void setColour(const QColor& c);
    void addUnderline();
    QColor m_normalColor = Qt::blue;
    bool m_normalUnderline = false;
};
