/*
 * Builds a modal dialog with a prompt and three buttons and hands the outcome back in two ways:
 * the dialog's result and the text in TransferKind. The two transfer buttons write TransferKind
 * before accept(), so the value is in place once the dialog has finished. Leaving without a choice
 * runs through reject(), which overwrites it with "0".
 */
#include "TransferChooser.h"

#include "workspace/uMainState.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TransferChooser::TransferChooser(const QString& objectName, const QString& caption,
                                 const QString& prompt, const QString& folderText,
                                 const QString& serverText, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->setSpacing(10);
    lblPrompt = new QLabel(prompt, this);
    lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
    lblPrompt->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    lblPrompt->setWordWrap(true);
    layout->addWidget(lblPrompt);

    auto makeButton = [this, layout](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumHeight(32);
        layout->addWidget(b);
        return b;
    };
    btnFolder = makeButton("btnFolder", folderText);
    btnServer = makeButton("btnServer", serverText);
    layout->addSpacing(6);
    btnKilepes = makeButton("btnKilepes", QStringLiteral("Kilépés"));
    // Enter picks the folder way, in step with the focus set in showEvent().
    btnFolder->setDefault(true);

    connect(btnFolder, &QPushButton::clicked, this, &TransferChooser::btnFolderClick);
    connect(btnServer, &QPushButton::clicked, this, &TransferChooser::btnServerClick);
    connect(btnKilepes, &QPushButton::clicked, this, &TransferChooser::btnKilepesClick);
    setMinimumWidth(460);   // the prompt on one line
}

void TransferChooser::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    btnFolder->setFocus();
}

void TransferChooser::btnFolderClick()
{
    TransferKind = QStringLiteral("1");
    accept();
}

void TransferChooser::btnServerClick()
{
    TransferKind = QStringLiteral("2");
    accept();
}

void TransferChooser::btnKilepesClick()
{
    reject();
}

// QDialog brings Esc and the close button here as well, so a "1" or "2" from an earlier showing
// cannot survive a cancelled choice.
void TransferChooser::reject()
{
    TransferKind = QStringLiteral("0");
    QDialog::reject();
}
