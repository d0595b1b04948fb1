#pragma once
// The import summary: a one-page document filled from "Data\xml_adatok.doc" at the end of
// every ledger import, printable to "Data\XML\xml_adatok.pdf".
#include <QDate>
#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>
#include <array>

#include "platform/pdf/PdfOutput.h"

class QPushButton;
class QStatusBar;
class TextControl;

// What the summary shows of one import.
struct ImportSummaryData
{
    QString clientLabel;     // code, ". " and name of the client chosen in the window
    QString companyName;
    QString periodText;
    QString creationStamp;   // "<Letrehozva>" as written
    // Stated texts and actual counts: vouchers, items, journals, recorders.
    std::array<QString, 4> stated;
    std::array<qint64, 4> actual{};
    // The window's voucher-date pickers; null when the file gave no voucher dates.
    QDate firstVoucherDate;
    QDate lastVoucherDate;
};

// Placeholders and their values in the order they are replaced.
QList<QPair<QString, QString>> ImportSummaryPlaceholders(const ImportSummaryData& data);

class TfrmXMLAdatok : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmXMLAdatok(QWidget* parent = nullptr);

    // The template and the output, relative to the program folder.
    static QString TemplateFile();
    static QString OutputFile();
    static QString MissingTemplateText(const QString& path);

    // What the next showing fills in.
    ImportSummaryData Data;
    // The last "Nyomtatás": the file written, or the failure.
    PdfResult LastPdf;

    TextControl* txXMLAdatok = nullptr;
    QPushButton* Button2 = nullptr;   // "Nyomtatás"
    QPushButton* Button1 = nullptr;   // "Tovább"
    QStatusBar* StatusBar1 = nullptr;

    void FormShow();
    void Button1Click();
    void Button2Click();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    bool m_leaving = false;
};

extern TfrmXMLAdatok* frmXMLAdatok;
