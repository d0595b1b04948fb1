/*
 * Turns a workbook into the bytes of its file and back. Writing goes from body, which serializes
 * the sheets, through encode, which compresses them and adds the header, to a locked file
 * replacement. Reading takes the reverse path: decode checks header, compressed data and checksum
 * in turn, and only then does BodyReader parse the fields. The reader must take the fields in
 * exactly the order body writes them. Failed checks end in a SheetError, and the book is returned
 * only after the last byte is accounted for.
 */
#include "platform/sheet/VtsFile.h"

#include "platform/sheet/Evaluator.h"
#include "platform/sheet/SheetError.h"
#include "platform/files/RunLock.h"
#include "platform/files/SystemError.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <zlib.h>

namespace VtsFile {
namespace {

constexpr char kMagic[4] = {'K', 'V', 'T', 'S'};
// 4 bytes of magic, 2 of version, 4 of length and 4 of checksum.
constexpr int kHeaderSize = 14;
// One GiB, which also keeps the accepted length within an int for the cast in decode.
constexpr quint32 kMaxBody = 1u << 30;
constexpr int kMaxRow = 1048576;
constexpr int kMaxCol = 16384;

[[noreturn]] void refuse(const QString& fileName, const QString& why)
{
    throw SheetError(QStringLiteral("A(z) \"%1\" munkafüzet nem olvasható: %2").arg(fileName, why));
}

// The order and width of the fields here are the file format: a change needs the same change in
// BodyReader and a new kVersion, or existing files stop loading.
QByteArray body(const Workbook& book)
{
    QByteArray out;
    QDataStream ds(&out, QIODevice::WriteOnly);
    // Pins the encoding of strings and doubles, so a newer Qt writes the same bytes. BodyReader
    // sets the same version.
    ds.setVersion(QDataStream::Qt_6_0);
    ds << quint8(book.protection) << quint8(book.showGridLines) << quint8(book.showZeroValues);
    ds << quint32(book.sheetCount());
    for (int i = 1; i <= book.sheetCount(); ++i) {
        const Sheet& s = book.sheet(i);
        ds << s.name << qint32(s.fixedRow) << qint32(s.fixedRows) << qint32(s.activeRow)
           << qint32(s.activeCol);
        ds << s.printArea << s.printTitles << quint8(s.printLandscape) << qint32(s.printScale)
           << quint8(s.printGridLines);
        ds << quint32(s.colWidths.size());
        for (const auto& [c, w] : s.colWidths)
            ds << qint32(c) << w;
        ds << quint32(s.rowHeights.size());
        for (const auto& [r, h] : s.rowHeights)
            ds << qint32(r) << h;
        ds << quint32(s.cells.size());
        for (const auto& [key, cell] : s.cells) {
            // One bit each: a locked, visible cell with a formula gives 1 | 4 = 5.
            quint8 flags = (cell.locked ? 1 : 0) | (cell.hidden ? 2 : 0) | (cell.formula ? 4 : 0);
            ds << qint32(CellRef::rowOf(key)) << qint32(CellRef::colOf(key)) << flags << cell.format;
            // The kind tells the reader what follows; an empty value has nothing after it.
            ds << quint8(cell.value.kind);
            switch (cell.value.kind) {
            case ValueKind::Number:
            case ValueKind::Bool:
                ds << cell.value.number;
                break;
            case ValueKind::Text:
                ds << cell.value.text;
                break;
            case ValueKind::Error:
                ds << quint8(cell.value.error);
                break;
            case ValueKind::Empty:
                break;
            }
            // The text comes after the value, and flag 4 is the sign that it is there.
            if (cell.formula)
                ds << Formula::print(*cell.formula);
        }
    }
    return out;
}

// Parses an uncompressed body field by field. Each helper reads one value, checks the stream and
// the range, and leaves by exception on the first fault, so the half-built book is never returned.
class BodyReader
{
public:
    BodyReader(const QByteArray& data, const QString& fileName)
        : m_ds(data), m_fileName(fileName), m_size(data.size())
    {
        m_ds.setVersion(QDataStream::Qt_6_0);
    }

    Workbook read()
    {
        Workbook book;
        book.protection = flag();
        book.showGridLines = flag();
        book.showZeroValues = flag();
        const quint32 sheets = count(1);
        if (sheets == 0)
            fail("nincs benne munkalap");
        for (quint32 i = 0; i < sheets; ++i) {
            QString name = string();
            // A new Workbook already has one sheet, so the first name renames it and only the
            // later ones add sheets.
            if (i == 0)
                book.renameSheet(1, name);
            else
                book.addSheet(name);
            readSheet(book.sheet(int(i) + 1));
        }
        // Bytes left over after the last sheet are refused as well as missing ones.
        if (m_ds.status() != QDataStream::Ok || !m_ds.atEnd())
            fail("sérült tartalom");
        return book;
    }

private:
    QDataStream m_ds;
    QString m_fileName;
    qint64 m_size;

    [[noreturn]] void fail(const char* why) { refuse(m_fileName, QString::fromUtf8(why)); }
    void check()
    {
        // The stream's status stays failed once a read has run short, so one check can cover
        // several reads before it.
        if (m_ds.status() != QDataStream::Ok)
            fail("a fájl csonka");
    }
    bool flag()
    {
        quint8 b = 0;
        m_ds >> b;
        check();
        // Only 0 and 1 are ever written, so another value means that the data is damaged or out of
        // step.
        if (b > 1)
            fail("érvénytelen kapcsoló");
        return b != 0;
    }
    // Both bounds are allowed values.
    qint32 integer(qint32 lo, qint32 hi)
    {
        qint32 v = 0;
        m_ds >> v;
        check();
        if (v < lo || v > hi)
            fail("érvénytelen érték");
        return v;
    }
    double real()
    {
        double d = 0;
        m_ds >> d;
        check();
        return d;
    }
    QString string()
    {
        QString s;
        m_ds >> s;
        check();
        return s;
    }
    // A count that cannot exceed what the rest of the body could hold.
    quint32 count(int minBytesEach)
    {
        quint32 n = 0;
        m_ds >> n;
        check();
        // Widened to 64 bits so that the product cannot wrap. With a body of 100 bytes and 12
        // bytes per entry, 8 entries pass (96) and 9 are refused (108), before any loop starts.
        if (qint64(n) * minBytesEach > m_size)
            fail("érvénytelen darabszám");
        return n;
    }

    void readSheet(Sheet& s)
    {
        // 0 is allowed for the frozen rows, while the active cell must be a real position, counted
        // from 1.
        s.fixedRow = integer(0, kMaxRow);
        s.fixedRows = integer(0, kMaxRow);
        s.activeRow = integer(1, kMaxRow);
        s.activeCol = integer(1, kMaxCol);
        s.printArea = string();
        s.printTitles = string();
        s.printLandscape = flag();
        s.printScale = integer(1, 1000);
        s.printGridLines = flag();
        // An entry takes 12 bytes: a 4-byte column and an 8-byte width. Odd widths are brought
        // into range rather than refused.
        for (quint32 n = count(12); n > 0; --n) {
            const int c = integer(1, kMaxCol);
            s.colWidths[c] = Sheet::saneColWidth(real());
        }
        for (quint32 n = count(12); n > 0; --n) {
            const int r = integer(1, kMaxRow);
            s.rowHeights[r] = Sheet::saneRowHeight(real());
        }
        // The smallest cell takes 14 bytes: row 4, column 4, flags 1, an empty format's length 4
        // and kind 1.
        for (quint32 n = count(14); n > 0; --n) {
            const int row = integer(1, kMaxRow);
            const int col = integer(1, kMaxCol);
            quint8 flags = 0, kind = 0;
            // No check is needed right here: a short read is caught by the one inside string()
            // below.
            m_ds >> flags;
            Cell cell;
            cell.locked = flags & 1;
            cell.hidden = flags & 2;
            cell.format = string();
            m_ds >> kind;
            check();
            switch (kind) {
            case 0:
                break;
            case 1: {
                // No infinity or NaN reaches a cell, whatever a damaged file holds.
                const double d = real();
                cell.value = std::isfinite(d) ? Value::num(d) : Value::err(ErrorCode::Num);
                break;
            }
            case 2:
                cell.value = Value::str(string());
                break;
            case 3:
                cell.value = Value::boolean(real() != 0);
                break;
            case 4: {
                quint8 e = 0;
                m_ds >> e;
                check();
                // Code 0 is None, which is no error a cell could hold, so it is refused like a
                // code past the last one.
                if (e < 1 || e > quint8(ErrorCode::Circular))
                    fail("érvénytelen hibakód");
                cell.value = Value::err(ErrorCode(e));
                break;
            }
            default:
                fail("érvénytelen cellatípus");
            }
            if (flags & 4) {
                const QString text = string();
                FormulaNode node;
                try {
                    node = Formula::parse(text);
                } catch (const FormulaSyntaxError&) {
                    // Another program's formula kept as it came, with its result.
                    node = FormulaNode();
                    node.kind = FormulaNode::Verbatim;
                    node.text = text;
                }
                // The file has no field for keepsValue, so it is worked out again here: set for a
                // formula the Evaluator does not compute, whose stored result therefore matters.
                cell.keepsValue = !Evaluator::computes(node);
                cell.formula = std::make_shared<const FormulaNode>(std::move(node));
            }
            // emplace does not overwrite, so a second cell at the same position is noticed and
            // refused.
            if (!s.cells.emplace(CellRef::key(row, col), std::move(cell)).second)
                fail("ismétlődő cella");
        }
    }
};

} // namespace

// Workbooks are written at every change of document: the fastest zlib level costs a
// sixth more bytes and saves more than half of the time.
QByteArray encode(const Workbook& book)
{
    const QByteArray plain = body(book);
    // The worst-case size goes in and compress2 replaces it with the size really used, to which
    // the buffer is then cut.
    uLongf packedSize = compressBound(uLong(plain.size()));
    QByteArray out(kHeaderSize + int(packedSize), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(out.data() + kHeaderSize), &packedSize,
                  reinterpret_cast<const Bytef*>(plain.constData()), uLong(plain.size()), Z_BEST_SPEED)
        != Z_OK)
        throw SheetError(QStringLiteral("A munkafüzet tömörítése nem sikerült."));
    out.resize(kHeaderSize + int(packedSize));
    memcpy(out.data(), kMagic, 4);
    qToBigEndian(kVersion, out.data() + 4);
    qToBigEndian(quint32(plain.size()), out.data() + 6);
    // Length and checksum describe the uncompressed body, so decode can check the result of the
    // whole unpacking.
    qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef*>(plain.constData()), uInt(plain.size()))),
                 out.data() + 10);
    return out;
}

Workbook decode(const QByteArray& bytes, const QString& fileName)
{
    // The length is tested first, so that the fixed offsets read below lie inside the data.
    if (bytes.size() < kHeaderSize || memcmp(bytes.constData(), kMagic, 4) != 0)
        refuse(fileName, QStringLiteral("nem a program munkafüzete"));
    const quint16 version = qFromBigEndian<quint16>(bytes.constData() + 4);
    if (version == 0 || version > kVersion)
        refuse(fileName, QStringLiteral("ismeretlen változat (%1)").arg(version));
    // For a file of 114 bytes, 100 of them compressed, the largest length accepted below is 100 *
    // 1040 + 64 = 104064.
    const quint32 size = qFromBigEndian<quint32>(bytes.constData() + 6);
    const quint32 crc = qFromBigEndian<quint32>(bytes.constData() + 10);
    // zlib packs at most about 1:1032, so a length beyond that is a damaged header,
    // and believing it would allocate up to a gigabyte for a few bytes of file.
    if (size > kMaxBody || size > quint64(bytes.size() - kHeaderSize) * 1040 + 64)
        refuse(fileName, QStringLiteral("sérült fejléc"));
    QByteArray plain(int(size), Qt::Uninitialized);
    // Holds the room on entry and the bytes produced on return. A body longer than announced makes
    // uncompress fail; a shorter one is caught by the comparison.
    uLongf plainSize = size;
    if (uncompress(reinterpret_cast<Bytef*>(plain.data()), &plainSize,
                   reinterpret_cast<const Bytef*>(bytes.constData() + kHeaderSize),
                   uLong(bytes.size() - kHeaderSize))
            != Z_OK
        || plainSize != size)
        refuse(fileName, QStringLiteral("sérült tömörített tartalom"));
    if (crc32(0, reinterpret_cast<const Bytef*>(plain.constData()), uInt(plain.size())) != crc)
        refuse(fileName, QStringLiteral("ellenőrzőösszeg-hiba"));
    return BodyReader(plain, fileName).read();
}

Workbook read(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw SheetError(QStringLiteral("A(z) \"%1\" munkafüzet nem nyitható meg: %2").arg(path, FileErrorText(f)),
                         f.errorString());
    // The path serves only for messages from here on; the content is judged by decode alone.
    return decode(f.readAll(), path);
}

void write(const Workbook& book, const QString& path)
{
    // Encoded before the disk is touched, so a failure to compress leaves the old file as it was.
    const QByteArray bytes = encode(book);
    // A workbook's temporary copy is as large as the workbook: those of killed writes
    // go now. Each is locked while it lives, so no other writer's is taken.
    RemoveDeadTemporaries(QFileInfo(path).absolutePath());
    // A non-zero result is a system error code, used both for the message shown and for the
    // detail.
    if (const int err = ReplaceFileLocked(path, bytes))
        throw SheetError(QStringLiteral("A(z) \"%1\" munkafüzet nem írható: %2").arg(path, SystemErrorText(err)),
                         SystemWords(err));
}

} // namespace VtsFile
