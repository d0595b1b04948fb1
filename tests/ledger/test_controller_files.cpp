// The lead-sheet controller without its window: the order of the account list and what
// the commands rely on in it, the menu's groups, the tree table's numbering and limit,
// the archives (members and their order, replacing, a failed pack), and the whole-set
// replacement of the working tables from an archive.
#include "common/ProgramFolder.h"
#include "common/TempDir.h"
#include "core/AppPaths.h"
#include "ledger/ControllerAccounts.h"
#include "core/TableLayouts.h"
#include "ledger/ControllerFiles.h"
#include "platform/archive/ServiceArchive.h"
#include "platform/archive/SevenZip.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfField.h"
#include "platform/dbf/DbfTable.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace ControllerAccounts;

namespace {

QStringList sorted(QStringList l)
{
    ListBuilder b;
    for (const QString& s : l)
        b.add(s);
    return b.finish();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<hiányzik>");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The member paths of an archive in the order "7zz l" lists them.
QStringList members(const QString& archive)
{
    QProcess p;
    p.start(SevenZip::program(), {"l", "-slt", "-p" + FixedArchivePassword, archive});
    p.waitForFinished(60000);
    QStringList paths;
    bool afterHeader = false;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
        if (line.startsWith("----------"))
            afterHeader = true;
        else if (afterHeader && line.startsWith("Path = "))
            paths << line.mid(7).trimmed();
    }
    return paths;
}

} // namespace

// ---------------------------------------------------------------- the account list

TEST(ControllerAccountList, OrdersNumbersFirstThenBlankBeforeStarThenHungarianNames)
{
    const struct
    {
        const char* a;
        const char* b;
    } before[] = {
        {"31 Vevők", "311 Belföldi vevők"},          // a number before its extensions
        {"311*Vevők", "3111 Belföldi vevők A"},      // with "*" too
        {"3 Követelések", "31 Vevők"},               // the class before its accounts
        {"311 Vevők", "311*Vevők"},                  // the chart's form right before "*"
        {"311 Zeta", "311*Alfa"},                    // whatever the names
        {"3119*Egyéb", "312 Szállítók"},             // the run of 311 ends before 312
        {"311*Cukor", "311*Csoki"},                  // "cs" after every "c"
        {"311*ábra", "311*Bálna"},                   // accents and case do not count first
        {"0001*Technikai", "1 Befektetett eszközök"},
    };
    for (const auto& c : before) {
        SCOPED_TRACE(std::string(c.a) + " < " + c.b);
        EXPECT_LT(Compare(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), 0);
        EXPECT_GT(Compare(QString::fromUtf8(c.b), QString::fromUtf8(c.a)), 0);
    }
    EXPECT_EQ(Compare("311*Vevők", "311*VEVŐK"), 0);
}

TEST(ControllerAccountList, SubAccountsFollowTheirAccountInOneRunWhateverTheInputOrder)
{
    // Random numbers made of few digits, so prefixes are common, with both forms.
    QRandomGenerator rng(7);
    QStringList input;
    const QStringList names = {"Áru", "alfa", "Cukor", "Csoki", "zeta", "Éden", "ötös"};
    for (int i = 0; i < 400; ++i) {
        QString number;
        const int len = 1 + rng.bounded(4);
        for (int k = 0; k < len; ++k)
            number += QChar(u'1' + rng.bounded(3));
        const QString name = names[rng.bounded(names.size())];
        input << (rng.bounded(2) ? PostingsEntry(number, name) : ChartEntry(number, name));
    }
    QStringList list;
    for (const QString& e : input)
        list << e;
    std::sort(list.begin(), list.end(), [](const QString& a, const QString& b) { return Compare(a, b) < 0; });
    for (int i = 0; i < list.size(); ++i) {
        const QString n = AccountNumber(list[i]);
        // Every later entry whose number extends n stands in the run right after i.
        int j = i + 1;
        while (j < list.size() && AccountNumber(list[j]).startsWith(n))
            ++j;
        for (int k = j; k < list.size(); ++k) {
            ASSERT_FALSE(AccountNumber(list[k]).startsWith(n))
                << list[i].toStdString() << " / " << list[k].toStdString();
        }
        // The chart's form of a number comes right before its forms with "*".
        if (list[i].contains(' ') && !list[i].contains('*')) {
            for (int k = 0; k < i; ++k) {
                ASSERT_FALSE(AccountNumber(list[k]) == n && list[k].contains('*'))
                    << list[k].toStdString() << " before " << list[i].toStdString();
            }
        }
    }
}

TEST(ControllerAccountList, AnAccountWithPostingsStandsOnceInItsStarForm)
{
    const QStringList list = sorted({"311*Vevők belföld", "311 Vevők", "311*Vevők belföld",
                                     "312*Szállító", "312*SZÁLLÍTÓ", "31 Vevők", "3 Követelések",
                                     "3111 Belföldi vevő A", "3111*Belföldi vevő A"});
    EXPECT_EQ(list, (QStringList{"3 Követelések", "31 Vevők", "311*Vevők belföld",
                                 "3111*Belföldi vevő A", "312*Szállító"}));
}

TEST(ControllerAccountList, TheAccountNumberOfAText)
{
    const struct
    {
        const char* text;
        const char* number;
    } cases[] = {{"311*Vevők belföld", "311"}, {"311 Vevők * belföld", "311 Vevők"},
                 {" 311 Vevők", "311"},        {"5", "5"},
                 {"311*", "311"}};
    for (const auto& c : cases)
        EXPECT_EQ(AccountNumber(QString::fromUtf8(c.text)), QString::fromUtf8(c.number)) << c.text;
}

// ---------------------------------------------------------------- the menu's groups

TEST(ControllerMenu, ClassesSixAndSevenJoinFiveAndEarlyAccountsGetTheirOwnGroup)
{
    const QStringList list = sorted({"0001*Technikai számla", "5 Költségnemek", "51*Anyag",
                                     "6 Költséghelyek", "61*Üzem", "7 Költségviselők", "71 Termék",
                                     "8 Ráfordítások", "81*Eladott áruk", "9 Bevételek"});
    auto captionOf = [&](const MenuGroup& g) {
        return g.classEntry < 0 ? CatchAllCaption() : list[g.classEntry];
    };
    auto accountsOf = [&](const MenuGroup& g) {
        QStringList l;
        for (int j : g.accounts)
            l << list[j];
        return l;
    };
    const QList<MenuGroup> groups = MenuLayout(list);
    ASSERT_EQ(groups.size(), 4);
    EXPECT_EQ(captionOf(groups[0]), CatchAllCaption());
    EXPECT_EQ(accountsOf(groups[0]), QStringList{"0001*Technikai számla"});
    EXPECT_EQ(captionOf(groups[1]), "5 Költségnemek");
    EXPECT_EQ(accountsOf(groups[1]), (QStringList{"51*Anyag", "61*Üzem", "71 Termék"}));
    EXPECT_EQ(captionOf(groups[2]), "8 Ráfordítások");
    EXPECT_EQ(captionOf(groups[3]), "9 Bevételek");
    EXPECT_TRUE(groups[3].accounts.isEmpty());

    // The workbook import gives every class its group.
    const QList<MenuGroup> every = MenuLayout(list, true);
    ASSERT_EQ(every.size(), 6);
    EXPECT_EQ(captionOf(every[2]), "6 Költséghelyek");
    EXPECT_EQ(accountsOf(every[2]), QStringList{"61*Üzem"});
}

TEST(ControllerMenu, NoFixedLimitOnTheNumberOfAccounts)
{
    ListBuilder b;
    b.add("4 Források");
    for (int i = 0; i < 3000; ++i)
        b.add(PostingsEntry(QString::number(400000 + i), "Szállító"));
    const QStringList list = b.finish();
    const QList<MenuGroup> groups = MenuLayout(list);
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0].accounts.size(), 3000);
    EXPECT_EQ(groups[0].accounts.last(), 3000);
}

TEST(ControllerMenu, TheNumbersATreePlacesUnderItsRows)
{
    const QSet<QString> p = TreeNumberPrefixes({"311 Vevők", "38 Pénzeszközök", "Árbevétel",
                                                "911*Belföld"});
    EXPECT_EQ(p, (QSet<QString>{"311 ", "38 "}));
}

// ---------------------------------------------------------------- tables and archives

class ControllerArchives : public ::testing::Test
{
protected:
    ProgramFolder program;
    QString data = program.file("Data");

    // The seven working tables, each a real table with one recognisable row.
    void makeTables(const QString& folder, const QString& tag)
    {
        using namespace TableLayouts;
        DbfTable::createTable(folder + "/fokadat.dbf", fokadat());
        DbfTable::createTable(folder + "/foktorzs.dbf", foktorzs(), foktorzsTags());
        DbfTable::createTable(folder + "/fokjel.dbf", fokjel(), fokjelTags());
        DbfTable::createTable(folder + "/xml_info.dbf", xmlInfo());
        ControllerFiles::WriteTree(folder + "/treeorig.dbf", {{1, tag, 1, 0}});
    }
    QString treeText(const QString& folder)
    {
        DbfTable t;
        t.setTableName(folder + "/treeorig.dbf");
        t.open();
        t.first();
        const QString s = t.eof() ? QString() : t.fieldByName("TEXT").asString();
        t.close();
        return s;
    }
};

TEST_F(ControllerArchives, TheTreeIsNumberedInStepsOfTenAndRefusedAboveNineThousandNodes)
{
    const QString path = data + "/treeorig.dbf";
    ControllerFiles::WriteTree(path, {{1, "A", 1, 0}, {2, "B", 1, 10}, {3, "311*Vevők", 1, 10}});
    DbfTable t;
    t.setTableName(path);
    t.open();
    QStringList ids;
    for (t.first(); !t.eof(); t.next())
        ids << t.fieldByName("ID").asString();
    t.close();
    EXPECT_EQ(ids, (QStringList{"10000", "10010", "10020"}));

    QList<ControllerFiles::TreeRow> many(ControllerFiles::MaxTreeNodes, {2, "Sor", 1, 1});
    ControllerFiles::WriteTree(path, many); // 10000 .. 99990 fit
    const QByteArray before = readFile(path);
    many << ControllerFiles::TreeRow{2, "Egy sorral több", 1, 2};
    EXPECT_THROW(ControllerFiles::WriteTree(path, many), DbfError);
    EXPECT_EQ(readFile(path), before);
}

TEST_F(ControllerArchives, ASavedControllerHoldsExactlyTheSevenMembersInOrder)
{
    makeTables(data, "első");
    writeFile(data + "/treeures.dbf", "épülő fa");
    const QString zs = program.file("Data\\Save\\12_főlap_vezérlő_2026.05.06_10.30.zs");
    ASSERT_EQ(ControllerFiles::Pack(zs), QString());
    EXPECT_EQ(members(zs), ControllerFiles::Members());

    // Saving again over the file replaces it.
    makeTables(data, "második");
    ASSERT_EQ(ControllerFiles::Pack(zs), QString());
    TempDir out;
    ASSERT_TRUE(Extract7zArchive(zs, out.path()).ok());
    EXPECT_EQ(treeText(out.path()), "második");
    EXPECT_EQ(members(zs), ControllerFiles::Members());
}

TEST_F(ControllerArchives, AFailedPackLeavesTheOldFileAndSaysSo)
{
    makeTables(data, "régi");
    const QString zs = program.file("Data\\Save\\vezerlo.zs");
    ASSERT_EQ(ControllerFiles::Pack(zs), QString());
    const QByteArray old = readFile(zs);
    const QDir save(program.file("Data\\Save"));
    const auto entries = [&] {
        return save.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    const QStringList was = entries();
    makeTables(data, "új");
    const QString saved = SevenZip::program();
    SevenZip::setProgram("/bin/false");
    const QString problem = ControllerFiles::Pack(zs);
    SevenZip::setProgram(saved);
    EXPECT_TRUE(problem.startsWith("A főlap vezérlő mentése nem sikerült, a korábbi állomány nem "
                                   "változott..."))
        << problem.toStdString();
    EXPECT_EQ(readFile(zs), old);
    EXPECT_EQ(entries(), was);

    // A missing table is named and nothing is written either.
    QFile::remove(data + "/fokjel.mdx");
    EXPECT_TRUE(ControllerFiles::Pack(zs).contains("fokjel.mdx"));
    EXPECT_EQ(readFile(zs), old);
}

TEST_F(ControllerArchives, ADamagedArchiveKeepsTheTablesAndNamesWhatIsMissing)
{
    makeTables(data, "használatban");
    QMap<QString, QByteArray> before;
    for (const QString& m : ControllerFiles::Members())
        before[m] = readFile(data + "/" + m);
    TempDir src;
    makeTables(src.path(), "csonka");
    QFile::remove(src.file("fokjel.mdx"));
    QFile::remove(src.file("xml_info.dbf"));
    const QString partial = program.file("Data\\Save\\csonka.zs");
    ASSERT_TRUE(Pack7zArchive(partial, src.path()).ok());
    const QString garbage = program.file("Data\\Save\\szemet.zs");
    writeFile(garbage, "7z helyett szöveg");
    const QString failure = "A vezérlő nem nyitható meg.";

    const QString a = ControllerFiles::ReplaceFromArchive(partial, ControllerFiles::Members(), failure);
    EXPECT_TRUE(a.startsWith(failure));
    EXPECT_TRUE(a.contains("fokjel.mdx") && a.contains("xml_info.dbf")) << a.toStdString();
    const QString b = ControllerFiles::ReplaceFromArchive(garbage, ControllerFiles::Members(), failure);
    EXPECT_TRUE(b.startsWith(failure)) << b.toStdString();
    for (const QString& m : ControllerFiles::Members())
        EXPECT_EQ(readFile(data + "/" + m), before[m]) << m.toStdString();
    // No work folder is left beside Data.
    EXPECT_EQ(QDir(program.path()).entryList({".controller-*"}, QDir::AllEntries | QDir::Hidden),
              QStringList());

    // A whole archive replaces the set.
    TempDir whole;
    makeTables(whole.path(), "egész");
    const QString good = program.file("Data\\Save\\egesz.zs");
    ASSERT_TRUE(Pack7zArchive(good, whole.path()).ok());
    EXPECT_EQ(ControllerFiles::ReplaceFromArchive(good, ControllerFiles::Members(), failure), QString());
    EXPECT_EQ(treeText(data), "egész");
}
