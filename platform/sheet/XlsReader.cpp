// Legacy .xls workbooks through freexl: values only (freexl reads no formulas, formats
// or protection).
#include "platform/sheet/ExcelFiles.h"

#include "platform/sheet/SheetError.h"
#include "platform/files/SystemError.h"

#include <QFile>
#include <cmath>
#include <freexl.h>

namespace ExcelFiles {
namespace {

// Reads the values of an .xls workbook into a new Workbook, and picks the reader for a file by its
// first bytes. readExcel looks at the signature and hands the path to readXlsx or readXls; readXls
// opens the file through Handle and copies it sheet by sheet, cell by cell. Errors end in fail,
// which throws SheetError, so the caller gets a whole book or an exception.
[[noreturn]] void fail(const QString& path, const QString& why, const QString& details = {})
{
    throw SheetError(QStringLiteral("A(z) \"%1\" nem olvasható Excel-munkafüzet: %2").arg(path, why), details);
}

// Owns the freexl handle, so the file is closed also when fail throws in the middle of reading. It
// cannot be copied, since two owners would close the same handle twice.
class Handle
{
public:
    explicit Handle(const QString& path)
    {
        const QByteArray name = QFile::encodeName(path);
        if (freexl_open(name.constData(), &m_handle) != FREEXL_OK) {
            // The destructor does not run when the constructor throws, so a handle set by a failed
            // open has to be closed here.
            if (m_handle)
                freexl_close(m_handle);
            m_handle = nullptr;
            fail(path, QStringLiteral("nem Excel 97-2003 munkafüzet"));
        }
    }
    ~Handle()
    {
        if (m_handle)
            freexl_close(m_handle);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    const void* get() const { return m_handle; }

private:
    const void* m_handle = nullptr;
};

} // namespace

Workbook readXls(const QString& path)
{
    if (!QFile::exists(path))
        fail(path, QStringLiteral("a fájl nem létezik"));
    Handle h(path);
    unsigned int sheets = 0;
    if (freexl_get_info(h.get(), FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0)
        fail(path, QStringLiteral("nincs benne munkalap"));
    // The library counts sheets with a 16-bit index: past that a damaged count would
    // loop for ever.
    if (sheets > 0xFFFF)
        fail(path, QStringLiteral("sérült munkalapszám"));
    Workbook book;
    for (unsigned short i = 0; i < sheets; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(h.get(), i, &name) != FREEXL_OK)
            fail(path, QStringLiteral("munkalapnév nem olvasható"));
        const QString sheetName = QString::fromUtf8(name ? name : "");
        // A new Workbook already has its first sheet, which takes the first name; the others are
        // added.
        if (i == 0)
            book.renameSheet(1, sheetName);
        else
            book.addSheet(sheetName);
        // freexl gives dimensions and cells of the active worksheet only, so this has to come
        // before both.
        if (freexl_select_active_worksheet(h.get(), i) != FREEXL_OK)
            fail(path, QStringLiteral("munkalap nem olvasható: %1").arg(sheetName));
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_worksheet_dimensions(h.get(), &rows, &cols) != FREEXL_OK)
            fail(path, QStringLiteral("munkalap nem olvasható: %1").arg(sheetName));
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(h.get(), r, c, &v) != FREEXL_OK)
                    fail(path, QStringLiteral("cella nem olvasható: %1").arg(CellRef::a1(int(r) + 1, c + 1)));
                Value value;
                switch (v.type) {
                case FREEXL_CELL_INT:
                    value = Value::num(v.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    value = std::isfinite(v.value.double_value) ? Value::num(v.value.double_value)
                                                                : Value::err(ErrorCode::Num);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                // freexl hands dates and times over as text, so they arrive as text cells and not
                // as numbers.
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    value = Value::str(QString::fromUtf8(v.value.text_value));
                    break;
                // The continue belongs to the column loop: it passes over at(), which would create
                // a cell for an empty one.
                default:
                    continue;
                }
                // freexl counts rows and columns from 0, the sheet from 1.
                book.sheet(i + 1).at(int(r) + 1, c + 1).value = value;
            }
        }
    }
    return book;
}

// The file's name plays no part in the choice, so a wrongly named workbook still opens.
Workbook readExcel(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(path, FileErrorText(f), f.errorString());
    const QByteArray head = f.read(8);
    f.close();
    // These two letters begin zip archives in general; whether this one holds a workbook shows in
    // readXlsx. The second signature is that of the compound file that holds an .xls.
    if (head.startsWith("PK"))
        return readXlsx(path);
    if (head.startsWith("\xD0\xCF\x11\xE0"))
        return readXls(path);
    fail(path, QStringLiteral("nem Excel-munkafüzet"));
}

} // namespace ExcelFiles
