#pragma once
// The print preview of a text document: the focused node's document from the text pane,
// read-only, with its zoom and a print button.
#include <QDialog>
#include <QList>
#include <QPageLayout>

class QLabel;
class QSlider;
class QStatusBar;
class QToolBar;
class QToolButton;
class TextControl;

class TfrmPreview : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPreview(QWidget* parent = nullptr);

    QToolBar* tbPreview = nullptr;
    QToolButton* btnZoomPlus10 = nullptr;
    QToolButton* btnZoomMinus10 = nullptr;
    QToolButton* btnZoom100 = nullptr;
    QSlider* trkZoomPreview = nullptr;
    QLabel* lblZoom = nullptr;
    QToolButton* btnCommonPrint = nullptr;
    QToolButton* ToolButton65 = nullptr;
    TextControl* txPreview = nullptr;
    QStatusBar* sbPreview = nullptr;

    // The page orientation the document is shown and printed in.
    QPageLayout::Orientation Orientation = QPageLayout::Portrait;

    // Takes the main window's text pane's document, from memory.
    void FormActivate();
    void trkZoomPreviewChange();
    void btnZoomPlus10Click();
    void btnZoomMinus10Click();
    void btnZoom100Click();
    void btnCommonPrintClick();
    void ToolButton65Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

extern TfrmPreview* frmPreview;
