#pragma once
// The reader of a client's general-ledger hand-over file. The file is not parsed as XML:
// every value stands on a line of its own in a fixed order, and the reader walks it line
// by line, streamed, so a file of a gigabyte needs no more memory than one line.
//
// The chosen file is only ever read. The lines a bookkeeping program adds beyond the
// layout (second tax numbers, exchange rates, cost centres …) are skipped as they are
// read; line numbers in error rows still count them, so they point into the user's file.
#include "platform/files/ErrorDetails.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

// Decimal-comma number text as the hand-over file writes amounts: sign, digits, a comma
// and fraction digits, an exponent allowed.
bool IsFloatText(const QString& text);
// Not empty, and only digits, "-" and ".".
bool IsNumberText(const QString& text);
// A decimal-comma text in fillér (hundredths), rounded half-up on the decimal text beyond
// two decimals; empty when it is no number or does not fit a field of `width` with two
// decimals.
std::optional<qint64> decimalToFiller(const QString& text, int width = 17);

// The file cannot be opened or read.
class LedgerFileError : public std::runtime_error, public ErrorDetails
{
public:
    // reason is Hungarian; details are the system's own words for it.
    LedgerFileError(const QString& path, const QString& reason, const QString& details = {});
    QString message() const { return m_message; } // Hungarian, for a "Hiba" box
private:
    QString m_message;
};

enum class LedgerSection {
    Header, Company, Groups, Counts,
    Journals, Periods, Accounts, Partners, Recorders, Vouchers, Items
};

// One value of a record, by its field position in the section's table.
struct LedgerValue
{
    bool set = false;       // the line carried the element (or its empty form)
    QString text;           // text fields
    bool hasNumber = false; // number fields: false leaves the field empty
    qint64 number = 0;      // amounts in fillér, counts as they are
};

struct LedgerRecord
{
    LedgerSection section = LedgerSection::Header;
    std::vector<LedgerValue> values;
};

struct LedgerErrorRow
{
    QString status;  // "1" voucher or item, "2" a list of codes
    QString message;
    qint64 line = 0; // in the user's own file
    QString faulty;  // the trimmed text as written (value errors)
    QString bizid;
    QString tetid;
};

// What the reading leaves besides the records.
struct LedgerReadSummary
{
    QString companyName;   // trimmed
    QString tol, ig;       // as stored
    QString periodText;    // "yyyy.mm.dd - yyyy.mm.dd" formed from tol and ig
    QString creationStamp;
    // Stated counts as written: journals, recorders, vouchers, items.
    std::array<QString, 4> statedTexts;
    // Records met: journals, periods, accounts, partners, recorders, vouchers, items.
    std::array<qint64, 7> actualCounts{};
    int blocks = 0;
    bool stopped = false;  // the receiver declined after a block's company section
    // A stated count of the control section that is no whole number: the reading stops
    // at it. Its opening tag, its line in the user's numbering and its text as written.
    bool badCount = false;
    QString badCountTag;
    qint64 badCountLine = 0;
    QString badCountText;
    // The file ends before the closing line of its last block: a copy or a download cut
    // short. The reading stops before the question when it sees that by then.
    bool cutOff = false;
    qint64 lastLineNumber = 0; // the last line the file holds, in the user's numbering
    QString lastLineText;      // that line, trimmed
};

// Receives what the reading pass finds, in file order.
class LedgerXmlSink
{
public:
    virtual ~LedgerXmlSink() = default;
    virtual void record(const LedgerRecord& record) = 0;
    virtual void error(const LedgerErrorRow& row) = 0;
    // After each block's company section; false stops the reading there.
    virtual bool companyRead(const LedgerReadSummary&) { return true; }
    // A section begins: Groups when "<Parameterek>" is met, Counts at "<Ellenorzes>",
    // and each list at its opening line, in file order.
    virtual void sectionStarted(LedgerSection) {}
};

class LedgerXmlReader
{
public:
    // The most bytes of one element text that are decoded: far beyond the widest field
    // (a hundred characters), so what is stored never changes.
    static constexpr qsizetype kMaxTextBytes = 4096;
    // A line longer than this keeps only its first and last kLongLineKept bytes.
    static constexpr qsizetype kLongLine = 256 * 1024;
    static constexpr qsizetype kLongLineKept = 64 * 1024;

    enum class Acceptance { Accepted, Structure, Year };
    // Progress in bytes read of the file's size, at most every ~50 ms and at the end.
    using Progress = std::function<void(qint64 position, qint64 size)>;

    explicit LedgerXmlReader(const QString& path);

    // The two acceptance checks: the third line opens the header, and the element text
    // of line 14 read as the period's first day starts with the subject year.
    Acceptance check(int subjectYear); // LedgerFileError
    // The reading pass over the whole file. LedgerFileError.
    LedgerReadSummary read(LedgerXmlSink& sink, const Progress& progress = {});

    // ---- the line scanner
    // Opens the file at its start; resets the line counter and the UTF-8 switch.
    void open();
    // Reads the next kept line, trimmed, as the current line; false at the end (the
    // current line is then empty and the counter goes on).
    bool ReadXmlLine();
    const QByteArray& line() const { return m_line; }
    qint64 lineNumber() const { return m_lineNo; } // 1-based, in the user's file
    bool atEnd() const { return m_eof; }
    bool utf8() const { return m_utf8; }
    // The text after the opening tag (start = its length + 1) up to the closing tag;
    // empty when the closing tag is not on the line. At most kMaxTextBytes of it.
    QString GetElementText(const QByteArray& line, int start, const QByteArray& closingTag) const;

private:
    // The open or a read of the file failed: the reason in Hungarian, Qt's words as details.
    [[noreturn]] void fileFailed() const;
    bool readRawLine(const char** begin, int* length);
    bool readLongLine(const char** begin, int* length);
    QString decode(QByteArrayView bytes) const;
    QString elementText(const char* tag) const;
    bool starts(const char* tag) const;
    bool is(const char* form) const;
    // Stores the line's value when it carries the element; returns the element text.
    QString takeText(LedgerValue& v, const char* tag, const char* emptyForm, bool trim = false);
    void takeCount(LedgerValue& v, const char* tag, int statedIndex, LedgerReadSummary& s);
    void readFixedPart(LedgerXmlSink& sink, LedgerReadSummary& s);
    void readLists(LedgerXmlSink& sink, LedgerReadSummary& s);
    void readItem(LedgerXmlSink& sink);
    void report(const Progress& progress, bool final);
    // At the end of the file inside a block: true, with the last line noted, when that
    // line is not the closing line of the block's outer element.
    bool endedEarly(LedgerReadSummary& s) const;

    QString m_path;
    QFile m_file;
    qint64 m_size = 0;
    QByteArray m_buffer;
    QByteArray m_longLine; // the kept bytes of the last long line
    int m_bufPos = 0;
    bool m_rawEof = false;
    qint64 m_rawIndex = 0; // lines read from the file so far
    qint64 m_blockStart = 0; // raw index where a further block begins (its declaration)
    QByteArray m_line;
    qsizetype m_keepBytes = -1; // of each line read, how much is kept; -1: all of it
    qint64 m_lineNo = 0;
    bool m_eof = false;
    bool m_utf8 = false;
    QByteArray m_lastLine;     // the last line read before the end of the file
    qint64 m_lastLineNo = 0;
    QByteArray m_outerClosing; // "</Outer>" of the block being read; empty when unknown
    qint64 m_lastReport = -1;
    QElapsedTimer m_clock;
    LedgerRecord m_rec;
};
