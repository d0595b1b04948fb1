#pragma once
// The bottom strip that the archive and Excel exchange dialogs share: the checkbox that
// shows the notes, then the start button (the default) and the quit button on the right.
class QCheckBox;
class QHBoxLayout;
class QPushButton;
class QString;
class QWidget;

struct StartStrip {
    QHBoxLayout* layout = nullptr;
    QCheckBox* chkInfoBand = nullptr;
    QPushButton* btnInditas = nullptr;
    QPushButton* btnKilepes = nullptr;
};

// Widgets are owned by `owner`; the caller adds `layout` where the strip belongs.
StartStrip BuildStartStrip(QWidget* owner, const QString& startCaption);
