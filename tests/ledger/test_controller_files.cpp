// The lead-sheet controller without its window: the order of the account list and what
// the commands rely on in it, the menu's groups, the tree table's numbering and limit,
// the archives (members and their order, replacing, a failed pack), and the whole-set
// replacement of the working tables from an archive.
#include "common/ArchiveMembers.h"
#include "common/ControllerTables.h"
#include "common/FileBytes.h"
#include "common/HeldChild.h"
#include "common/TableDamage.h"
#include "common/LoggedArchiver.h"
#include "common/ProgramFolder.h"
#include "common/TempDir.h"
#include "core/AppPaths.h"
#include "ledger/ControllerAccounts.h"
#include "core/TableLayouts.h"
#include "ledger/ControllerFiles.h"
#include "ledger/ControllerPosting.h"
#include "platform/archive/ServiceArchive.h"
#include "platform/archive/SevenZip.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfField.h"
#include "platform/dbf/DbfTable.h"
#include "platform/files/FileSet.h"
#include "platform/dbf/IndexCatalogue.h"
#include "platform/sheet/VtsFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <functional>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <functional>

using namespace ControllerAccounts;

namespace {

// The bytes of every controller table in `folder`, to show afterwards that none changed.
QMap<QString, QByteArray> memberBytes(const QString& folder)
{
    // Whole files are read, so a change in a header, a record or an index shows alike, and the key
    // lets a failed comparison name the table.
    QMap<QString, QByteArray> bytes;
    for (const QString& m : ControllerFiles::Members())
        bytes[m] = readFile(folder + "/" + m);
    return bytes;
}

// Handed to ReplaceFromArchive as the lead text by the tests of damaged members, which expect it
// back unchanged at the start of the refusal.
const QString kDamagedMembers = "A kiválasztott főlap vezérlő állomány sérült vagy hiányos, a vezérlő nem "
                                "nyitható meg. A korábbi munkatáblák nem változtak...";

// Runs the entries through ListBuilder, which orders them and drops the superfluous ones. Tests
// can therefore write their entries in any order, but must not count on all of them coming back.
QStringList sorted(QStringList l)
{
    ListBuilder b;
    for (const QString& s : l)
        b.add(s);
    return b.finish();
}

} // namespace

// ---------------------------------------------------------------- the account list

TEST(ControllerAccountList, OrdersNumbersFirstThenBlankBeforeStarThenHungarianNames)
{
    // Each pair is written in the expected order. "311*Cukor" before "311*Csoki" is the telling
    // one: by plain character codes "s" comes before "u" and the two would change places, while
    // Hungarian treats "cs" as a letter of its own after "c".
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
        // Both directions are asked, because a comparison that answered "less" each way would pass
        // a one-sided check and still be unfit for std::sort.
        EXPECT_LT(Compare(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), 0);
        EXPECT_GT(Compare(QString::fromUtf8(c.b), QString::fromUtf8(c.a)), 0);
    }
    // A difference in case alone counts as equal, which is what lets the list treat two spellings
    // of one name as the same entry.
    EXPECT_EQ(Compare("311*Vevők", "311*VEVŐK"), 0);
}

TEST(ControllerAccountList, SubAccountsFollowTheirAccountInOneRunWhateverTheInputOrder)
{
    // Random numbers made of few digits, so prefixes are common, with both forms.
    QRandomGenerator rng(7);
    // The generator's fixed seed gives the same 400 entries on each run, so a failure can be
    // repeated.
    QStringList input;
    const QStringList names = {"Áru", "alfa", "Cukor", "Csoki", "zeta", "Éden", "ötös"};
    // Numbers of one to four digits, each 1, 2 or 3, allow only 3 + 9 + 27 + 81 = 120 different
    // values. Among 400 entries repeats are therefore certain, and one number can turn up in both
    // forms and with several names.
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
    // Sorted with Compare directly and not through sorted(), because ListBuilder would drop
    // repeated entries, and here they have to stay in to strain the order.
    std::sort(list.begin(), list.end(), [](const QString& a, const QString& b) { return Compare(a, b) < 0; });
    for (int i = 0; i < list.size(); ++i) {
        const QString n = AccountNumber(list[i]);
        // Every later entry whose number extends n stands in the run right after i.
        int j = i + 1;
        // Stops at the first entry outside the run. For n = "31" the run takes in 31, 311 and 3123
        // and ends at 32, so j is then the position of 32.
        while (j < list.size() && AccountNumber(list[j]).startsWith(n))
            ++j;
        // Any number from j onwards that still begins with n would mean the run was broken by a
        // foreign entry, and code that stops at the end of the run would miss that account.
        for (int k = j; k < list.size(); ++k) {
            ASSERT_FALSE(AccountNumber(list[k]).startsWith(n))
                << list[i].toStdString() << " / " << list[k].toStdString();
        }
        // The chart's form of a number comes right before its forms with "*".
        if (list[i].contains(' ') && !list[i].contains('*')) {
            // The names above hold neither a blank nor a star, so a blank without a star marks the
            // chart's form. Only the entries before i need a look, since a star form after it is
            // where it belongs.
            for (int k = 0; k < i; ++k) {
                ASSERT_FALSE(AccountNumber(list[k]) == n && list[k].contains('*'))
                    << list[k].toStdString() << " before " << list[i].toStdString();
            }
        }
    }
}

TEST(ControllerAccountList, AnAccountWithPostingsStandsOnceInItsStarForm)
{
    // Nine entries shrink to five. The chart's "311 Vevők" gives way to the star form, the
    // repeated star form is kept once, and "312*SZÁLLÍTÓ" falls to the spelling added first. 31
    // and 3 have no star form, so their chart entries stay.
    const QStringList list = sorted({"311*Vevők belföld", "311 Vevők", "311*Vevők belföld",
                                     "312*Szállító", "312*SZÁLLÍTÓ", "31 Vevők", "3 Követelések",
                                     "3111 Belföldi vevő A", "3111*Belföldi vevő A"});
    EXPECT_EQ(list, (QStringList{"3 Követelések", "31 Vevők", "311*Vevők belföld",
                                 "3111*Belföldi vevő A", "312*Szállító"}));
}

TEST(ControllerAccountList, TheAccountNumberOfAText)
{
    // A star ends the number even when a blank comes earlier, hence "311 Vevők" from "311 Vevők *
    // belföld". Without a star the first blank after the leading ones ends it, and with neither
    // the whole text is the number.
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
    // Once sorted, the technical account 0001 stands before the first class heading, so no class
    // can take it in. That is the case the catch-all group exists for.
    const QStringList list = sorted({"0001*Technikai számla", "5 Költségnemek", "51*Anyag",
                                     "6 Költséghelyek", "61*Üzem", "7 Költségviselők", "71 Termék",
                                     "8 Ráfordítások", "81*Eladott áruk", "9 Bevételek"});
    // A negative classEntry means the group has no heading in the list and takes the catch-all
    // caption. Testing it first also keeps a negative index away from the list.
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
    // Ten entries give four groups: the catch-all, 5, 8 and 9. The headings of 6 and 7 neither
    // open a group nor appear among the accounts of 5; only their accounts 61 and 71 move there.
    ASSERT_EQ(groups.size(), 4);
    EXPECT_EQ(captionOf(groups[0]), CatchAllCaption());
    EXPECT_EQ(accountsOf(groups[0]), QStringList{"0001*Technikai számla"});
    EXPECT_EQ(captionOf(groups[1]), "5 Költségnemek");
    EXPECT_EQ(accountsOf(groups[1]), (QStringList{"51*Anyag", "61*Üzem", "71 Termék"}));
    EXPECT_EQ(captionOf(groups[2]), "8 Ráfordítások");
    EXPECT_EQ(captionOf(groups[3]), "9 Bevételek");
    // A class heading without accounts still gets its group, so code that walks the groups must
    // cope with an empty account list.
    EXPECT_TRUE(groups[3].accounts.isEmpty());

    // The workbook import gives every class its group.
    const QList<MenuGroup> every = MenuLayout(list, true);
    // With the second argument true, 6 and 7 stand on their own: the catch-all, 5, 6, 7, 8 and 9
    // make six, and index 2 is now class 6 with only its own account.
    ASSERT_EQ(every.size(), 6);
    EXPECT_EQ(captionOf(every[2]), "6 Költséghelyek");
    EXPECT_EQ(accountsOf(every[2]), QStringList{"61*Üzem"});
}

TEST(ControllerMenu, NoFixedLimitOnTheNumberOfAccounts)
{
    // The heading "4 Források" takes index 0 of the finished list.
    ListBuilder b;
    b.add("4 Források");
    for (int i = 0; i < 3000; ++i)
        b.add(PostingsEntry(QString::number(400000 + i), "Szállító"));
    const QStringList list = b.finish();
    const QList<MenuGroup> groups = MenuLayout(list);
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0].accounts.size(), 3000);
    // Accounts are held as positions in the list, not as numbers. With the heading at 0 the 3000
    // accounts stand at 1 to 3000, so the last position equals the count.
    EXPECT_EQ(groups[0].accounts.last(), 3000);
}

// The rows of a group's menu at a small limit: the accounts in list order, no menu beyond
// the limit, prefixes named by their own account or else by the accounts they hold, and the runs no prefix can split (one
// number many times, numbers of letters) cut into consecutive pieces.
TEST(ControllerMenu, LargeGroupsAreSplitByPrefixIntoMenusWithinTheLimit)
{
    struct Case
    {
        const char* name;
        QStringList entries;
        QStringList topCaptions;   // captions of the top rows ("=" for an item)
    };
    // Sixteen entries under two prefixes: 31 itself with 3110 to 3121, and 3810 to 3812. 31 is an
    // entry of its own and lends its name to the caption, while 38 is not, so its caption shows
    // the first and last number it holds.
    QStringList vevok = {"31 Vevők"};
    for (int i = 0; i < 12; ++i)
        vevok << PostingsEntry(QString::number(3110 + i), "Vevő");
    for (int i = 0; i < 3; ++i)
        vevok << ChartEntry(QString::number(3810 + i), "Pénztár");
    // Nine entries with the same number cannot be told apart by any longer prefix. At a limit of 4
    // they are cut into 4 + 4 + 1, and the piece of one becomes a plain item instead of a menu.
    QStringList same;
    for (int i = 0; i < 9; ++i)
        same << PostingsEntry("466", QStringLiteral("Áfa %1").arg(i));
    // Eight entries that all begin with 3851, so that prefix alone would split nothing. The next
    // digit parts them: 38517 and 38519 hold one account each and stay items, and the six under
    // 38518 become a menu that has to be split once more.
    QStringList nested = {ChartEntry("385170", "Egyéb")};
    for (int i = 1; i <= 6; ++i)
        nested << PostingsEntry(QStringLiteral("385180%1").arg(i), "Tétel");
    nested << ChartEntry("385190", "Egyéb");
    QStringList letters;
    for (char c = 'A'; c <= 'M'; ++c)
        letters << ChartEntry(QString(QChar(c)) + "1", "Betűs");
    const Case cases[] = {
        {"fits as it is", {"311 Vevők", "3111*Vevő A"}, {"=", "="}},
        {"prefixes: one an account, one not", vevok, {"31… Vevők", "38… (3810 – 3812)"}},
        {"a prefix that is no account, between two accounts", nested,
         {"=", "38518… (3851801 – 3851806)", "="}},
        {"one number many times", same, {"466 – 466", "466 – 466", "="}},
        {"letters", letters, {"A1 – D1", "E1 – H1", "I1 – L1", "="}},
    };
    // Kept small so that lists of eight to sixteen entries already overflow and need splitting.
    constexpr int limit = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList list = c.entries;
        // The group holds each position of the list, in order, which makes the expected result of
        // the walk below this very list.
        QList<int> accounts;
        for (int j = 0; j < list.size(); ++j)
            accounts << j;
        const QList<MenuRow> rows = MenuRows(list, accounts, limit);
        // A row is either an item, with entry at 0 or above, or a submenu with a caption and rows
        // of its own. Items are noted as "=" so that the shape of the top menu can be compared in
        // one go.
        QStringList top;
        for (const MenuRow& r : rows)
            top << (r.entry >= 0 ? QStringLiteral("=") : r.caption);
        EXPECT_EQ(top, c.topCaptions);
        QList<int> order;
        // Goes through the rows depth first, checks the limit at each level and collects the items
        // in the order a user meets them. It is a std::function because the lambda has to call
        // itself.
        std::function<void(const QList<MenuRow>&)> walk = [&](const QList<MenuRow>& rs) {
            EXPECT_LE(rs.size(), limit);
            for (const MenuRow& r : rs) {
                if (r.entry >= 0)
                    order << r.entry;
                else
                    walk(r.rows);
            }
        };
        walk(rows);
        // Equality with the input shows at once that splitting lost no account, doubled none and
        // moved none.
        EXPECT_EQ(order, accounts);
    }
}

TEST(ControllerMenu, TheNumbersATreePlacesUnderItsRows)
{
    // Only numbers followed by a blank count, so the plain name and the star form give nothing.
    // The blank stays in the prefix, otherwise "311" would also match the beginning of "3111".
    const QSet<QString> p = TreeNumberPrefixes({"311 Vevők", "38 Pénzeszközök", "Árbevétel",
                                                "911*Belföld"});
    EXPECT_EQ(p, (QSet<QString>{"311 ", "38 "}));
}

// ---------------------------------------------------------------- tables and archives

class ControllerArchives : public ::testing::Test
{
protected:
    // Has to be declared before data, whose initialiser calls it; members are initialised in the
    // order of their declaration.
    ProgramFolder program;
    QString data = program.file("Data");

    // Returns the text of the first tree record, or an empty string for an empty table. The tests
    // give each set of tables a tag of its own and read it back here to tell which set is in
    // place.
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
    // A row is given as level, text, sheet and row, without an ID. The ID comes from the position,
    // 10000 + 10 × index, so the third row gets 10020.
    ControllerFiles::WriteTree(path, {{1, "A", 1, 0}, {2, "B", 1, 10}, {3, "311*Vevők", 1, 10}});
    DbfTable t;
    t.setTableName(path);
    t.open();
    QStringList ids;
    for (t.first(); !t.eof(); t.next())
        ids << t.fieldByName("ID").asString();
    t.close();
    EXPECT_EQ(ids, (QStringList{"10000", "10010", "10020"}));

    // As many rows as are allowed: the last of 9000 gets 10000 + 8999 × 10 = 99990, the highest
    // step of ten that still has five digits.
    QList<ControllerFiles::TreeRow> many(ControllerFiles::MaxTreeNodes, {2, "Sor", 1, 1});
    ControllerFiles::WriteTree(path, many); // 10000 .. 99990 fit
    const QByteArray before = readFile(path);
    // The next ID would be 100000, a digit more than the others.
    many << ControllerFiles::TreeRow{2, "Egy sorral több", 1, 2};
    EXPECT_THROW(ControllerFiles::WriteTree(path, many), DbfError);
    // Unchanged bytes prove that the limit is checked before the file is touched; a check made
    // while writing would leave a shortened tree behind.
    EXPECT_EQ(readFile(path), before);
}

TEST_F(ControllerArchives, ASavedControllerHoldsExactlyTheSevenMembersInOrder)
{
    makeControllerTables(data, "első");
    // A file in the data folder that is no member. If packing took the folder as it is, this one
    // would turn up in the listing below.
    writeFile(data + "/treeures.dbf", "épülő fa");
    const QString zs = program.file("Data\\Save\\12_főlap_vezérlő_2026.05.06_10.30.zs");
    ASSERT_EQ(ControllerFiles::Pack(zs), QString());
    // Compares whole lists, so a missing member, an extra one and a changed order all fail.
    EXPECT_EQ(archiveMembers(zs, FixedArchivePassword), ControllerFiles::Members());

    // Saving again over the file replaces it.
    makeControllerTables(data, "második");
    ASSERT_EQ(ControllerFiles::Pack(zs), QString());
    TempDir out;
    // Unpacked into a folder of its own, because the tables in Data carry the same tag and would
    // prove nothing about the archive.
    ASSERT_TRUE(Extract7zArchive(zs, out.path()).ok());
    EXPECT_EQ(treeText(out.path()), "második");
    // Checked again after the second save, since adding to the existing archive instead of
    // replacing it could leave old members in it.
    EXPECT_EQ(archiveMembers(zs, FixedArchivePassword), ControllerFiles::Members());
}

TEST_F(ControllerArchives, AFailedPackLeavesTheOldFileAndSaysSo)
{
    makeControllerTables(data, "régi");
    const QString zs = program.file("Data\\Save\\vezerlo.zs");
    ASSERT_EQ(ControllerFiles::Pack(zs), QString());
    const QByteArray old = readFile(zs);
    const QDir save(program.file("Data\\Save"));
    // Hidden entries are listed too, so a temporary file with a leading dot, left beside the
    // archive by the failed pack, would show.
    const auto entries = [&] {
        return save.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    const QStringList was = entries();
    // The tables now differ from what the archive holds. Without this change a pack that did go
    // through could leave contents that look like the old ones.
    makeControllerTables(data, "új");
    const QString saved = SevenZip::program();
    // /bin/false does nothing and exits with an error code, so it stands for an archiver that
    // starts but fails.
    SevenZip::setProgram("/bin/false");
    const QString problem = ControllerFiles::Pack(zs);
    // Put back before the first check, because the program is set for the whole process and both
    // the next pack and later tests need the real one.
    SevenZip::setProgram(saved);
    EXPECT_TRUE(problem.startsWith("A főlap vezérlő mentése nem sikerült, a korábbi állomány nem "
                                   "változott..."))
        << problem.toStdString();
    EXPECT_EQ(readFile(zs), old);
    EXPECT_EQ(entries(), was);

    // A missing table is named and nothing is written either.
    QFile::remove(data + "/fokjel.mdx");
    // The real archiver is in place again, so this refusal comes from the missing table and not
    // from the tool.
    EXPECT_TRUE(ControllerFiles::Pack(zs).contains("fokjel.mdx"));
    EXPECT_EQ(readFile(zs), old);
}

TEST_F(ControllerArchives, ADamagedArchiveKeepsTheTablesAndNamesWhatIsMissing)
{
    makeControllerTables(data, "használatban");
    // Taken before any archive is tried, as the state that both refusals have to leave behind.
    const QMap<QString, QByteArray> before = memberBytes(data);
    TempDir src;
    makeControllerTables(src.path(), "csonka");
    QFile::remove(src.file("fokjel.mdx"));
    QFile::remove(src.file("xml_info.dbf"));
    const QString partial = program.file("Data\\Save\\csonka.zs");
    // Packed with the general archive function, because ControllerFiles::Pack reads the tables in
    // Data and refuses a set with a gap.
    ASSERT_TRUE(Pack7zArchive(partial, src.path()).ok());
    const QString garbage = program.file("Data\\Save\\szemet.zs");
    writeFile(garbage, "7z helyett szöveg");
    const QString failure = "A vezérlő nem nyitható meg.";

    const QString a = ControllerFiles::ReplaceFromArchive(partial, ControllerFiles::Members(), failure);
    EXPECT_TRUE(a.startsWith(failure));
    // Both missing members have to be named; a check that stopped at the first would tell the user
    // only half of what is wrong.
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
    makeControllerTables(whole.path(), "egész");
    const QString good = program.file("Data\\Save\\egesz.zs");
    ASSERT_TRUE(Pack7zArchive(good, whole.path()).ok());
    // The same call now succeeds and returns an empty string, which also shows that the two
    // refusals left nothing behind that blocks a later opening.
    EXPECT_EQ(ControllerFiles::ReplaceFromArchive(good, ControllerFiles::Members(), failure), QString());
    EXPECT_EQ(treeText(data), "egész");
}

// Opening a controller while the set's lock file is one a killed holder left (empty,
// garbled) works; while another process really holds the set it is refused and the
// tables stay.
TEST_F(ControllerArchives, OnlyALiveHolderOfTheSetKeepsAControllerFromOpening)
{
    makeControllerTables(data, "használatban");
    TempDir whole;
    makeControllerTables(whole.path(), "egész");
    const QString good = program.file("Data\\Save\\egesz.zs");
    ASSERT_TRUE(Pack7zArchive(good, whole.path()).ok());
    const QString failure = "A vezérlő nem nyitható meg.";
    // The name is made of the set's name, "controller", the same one the child passes to FileSet
    // below. If the two differed, the stale files written later would have nothing to do with the
    // lock.
    const QString lockFile = data + "/.kestro-set-controller.lock";

    // a live holder in another process
    const pid_t holder = holdInChild([&] {
        // kept for the child's life: it is killed, never returns
        (new FileSet(data, "controller"))->lock();
    });
    // Without a running child nobody holds the set, and the refusal checked below could not
    // happen.
    ASSERT_GT(holder, 0);
    const QString refused = ControllerFiles::ReplaceFromArchive(good, ControllerFiles::Members(), failure);
    // Ended before the checks on the result, so that a failing one cannot leave the child running
    // with the lock.
    killChild(holder);
    EXPECT_TRUE(refused.startsWith(failure) && refused.contains("éppen most cseréli")) << refused.toStdString();
    EXPECT_EQ(treeText(data), "használatban");

    const struct
    {
        const char* name;
        QByteArray bytes;
        // Each case has a tag of its own, so the tables left by the first cannot pass for a
        // success of the second.
        const char* tag;
    } cases[] = {{"empty", QByteArray(), "első"}, {"garbled", QByteArray("\x01\x02 nem is sz\xe1m\n"), "második"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir next;
        makeControllerTables(next.path(), c.tag);
        const QString zs = program.file("Data\\Save\\") + c.name + ".zs";
        ASSERT_TRUE(Pack7zArchive(zs, next.path()).ok());
        writeFile(lockFile, c.bytes);
        EXPECT_EQ(ControllerFiles::ReplaceFromArchive(zs, ControllerFiles::Members(), failure), QString());
        EXPECT_EQ(treeText(data), c.tag);
        // A stale lock file must not only be overcome but be gone after the replacement, or the
        // next opening would meet it again.
        EXPECT_FALSE(QFileInfo::exists(lockFile));
    }
}

namespace {

// A layout without the named field.
QList<FieldDef> without(QList<FieldDef> layout, const QString& name)
{
    // Works on its own copy, so the shared layout stays whole. A name that is not in the layout
    // removes nothing, and the case using it would then test an intact table.
    layout.removeIf([&](const FieldDef& f) { return f.name == name; });
    return layout;
}

// The layout with the named field of another type.
QList<FieldDef> retyped(QList<FieldDef> layout, const QString& name, FieldType type, int length)
{
    // The field keeps its place among the others, so the type and length are all that differ.
    // Decimals are set to 0, and an unknown name changes nothing.
    for (FieldDef& f : layout)
        if (f.name == name)
            f = {name, type, length, 0};
    return layout;
}

} // namespace

namespace {

// The refusal names the damaged member, and only it, with the reason, and every table in
// use is byte for byte as before.
void expectRefusedNaming(const QString& problem, const QString& failure, const QString& member,
                         const char* reason, const QString& data, const QMap<QString, QByteArray>& before)
{
    // The expected text goes up to the bracket after the member's name, which makes this member
    // the first one listed under the heading.
    EXPECT_TRUE(problem.startsWith(failure + "\r\n\r\nSérült vagy hiányos munkatáblák:\r\n" + member + " ("))
        << problem.toStdString();
    EXPECT_TRUE(problem.contains(QString::fromUtf8(reason))) << problem.toStdString();
    for (const QString& m : ControllerFiles::Members()) {
        if (m != member) {
            // Looks for the name with its opening bracket, the form in which a refusal lists a
            // member, so that a name merely mentioned inside a reason does not count.
            EXPECT_FALSE(problem.contains(m + " (")) << m.toStdString();
        }
    }
    for (const QString& m : ControllerFiles::Members())
        EXPECT_EQ(readFile(data + "/" + m), before.value(m)) << m.toStdString();
}

} // namespace

// Each member in turn is something else than the table the controller reads: refused
// by name before any working table changes.
TEST_F(ControllerArchives, AMemberThatIsNotItsTableIsRefusedByNameAndNoTableChanges)
{
    using namespace TableLayouts;
    // The tag of the tables in use differs from the one in the damaged sets, so a member that
    // slipped through would change the bytes.
    makeControllerTables(data, "használatban");
    const QMap<QString, QByteArray> before = memberBytes(data);
    const QString failure = kDamagedMembers;
    const auto text = [](const QString& path) { writeFile(path, "ez nem tábla, csak szöveg\r\n"); };
    // A table of that layout in the member's place; the member's catalogue stays.
    const auto table = [](const QList<FieldDef>& layout) {
        // The layout is captured by value because the returned lambda runs later, in the loop over
        // the cases, when the reference parameter is long gone.
        return [layout](const QString& path) { tableInPlaceOf(path, layout); };
    };
    const auto catalogue = [](const QList<IndexDef>& tags) {
        return [tags](const QString& path) { IndexCatalogue::write(path, tags); };
    };
    struct Case
    {
        const char* member;
        const char* how;
        std::function<void(const QString&)> make;
        const char* reason; // a piece of what the refusal says is wrong
    };
    // With a foreign layout the reason lists just the fields that are absent. The chart's layout
    // in place of fokjel.dbf gives "TIPUS, JELOLVE, OSSZEG" but not FOKSZAM, which both tables
    // have. A field of the wrong type is named with the type it fails to be.
    const Case cases[] = {
        {"fokadat.dbf", "text", text, "dBase"},
        {"fokadat.dbf", "the chart's layout", table(foktorzs()), "T_SZAMLA"},
        {"fokadat.dbf", "no amount field", table(without(fokadat(), "OSSZEG")), "hiányzó mező: OSSZEG"},
        {"fokadat.dbf", "a text amount", table(retyped(fokadat(), "OSSZEG", FieldType::Character, 17)),
         "OSSZEG nem szám"},
        {"foktorzs.dbf", "text", text, "dBase"},
        {"foktorzs.dbf", "the marks' layout", table(fokjel()), "MEGNEVEZES"},
        {"foktorzs.dbf", "only the number", table(without(foktorzs(), "MEGNEVEZES")), "MEGNEVEZES"},
        {"foktorzs.mdx", "garbage", text, "indexfájl"},
        {"foktorzs.mdx", "another tag", catalogue({IndexDef::fromExpression("MAS", "MEGNEVEZES")}), "iFOKSZAM"},
        {"fokjel.dbf", "text", text, "dBase"},
        {"fokjel.dbf", "the chart's layout", table(foktorzs()), "TIPUS, JELOLVE, OSSZEG"},
        {"fokjel.dbf", "no mark field", table(without(fokjel(), "JELOLVE")), "hiányzó mező: JELOLVE"},
        {"fokjel.dbf", "a numeric mark", table(retyped(fokjel(), "JELOLVE", FieldType::Numeric, 1)),
         "JELOLVE nem szöveg"},
        {"fokjel.mdx", "garbage", [](const QString& p) { writeFile(p, QByteArray(300, '\xA5')); }, "indexfájl"},
        {"fokjel.mdx", "the tag over another field",
         catalogue({IndexDef::fromExpression("FOKSZAM", "TIPUS")}), "FOKSZAM"},
        {"treeorig.dbf", "text", text, "dBase"},
        {"treeorig.dbf", "the header's layout", table(xmlInfo()), "ID, LEVEL, TEXT, SHEET, ROW"},
        {"treeorig.dbf", "no row field", table(without(controllerTree(), "ROW")), "hiányzó mező: ROW"},
        {"treeorig.dbf", "a text level", table(retyped(controllerTree(), "LEVEL", FieldType::Character, 2)),
         "LEVEL nem szám"},
        {"xml_info.dbf", "text", text, "dBase"},
        {"xml_info.dbf", "the tree's layout", table(controllerTree()), "IDOPONT, CEGNEV, ADOSZAM, TOL, IG"},
        {"xml_info.dbf", "no company name", table(without(xmlInfo(), "CEGNEV")), "hiányzó mező: CEGNEV"},
        {"xml_info.dbf", "an empty file", [](const QString& p) { writeFile(p, ""); }, "dBase"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + ": " + c.how);
        TempDir src;
        // Each round begins with a whole set and spoils a single member, which is why the refusal
        // may name one member only.
        makeControllerTables(src.path(), "sérült");
        c.make(src.file(c.member));
        // A new number for each round, so no case can read the archive of the one before.
        const QString zs = program.file(QStringLiteral("Data\\Save\\serult_%1.zs").arg(++n));
        ASSERT_TRUE(Pack7zArchive(zs, src.path()).ok());

        expectRefusedNaming(ControllerFiles::ReplaceFromArchive(zs, ControllerFiles::Members(), failure),
                            failure, c.member, c.reason, data, before);
        // The work folder has to be gone after each refusal, not just at the end, so the failing
        // case is the one reported.
        EXPECT_EQ(QDir(program.path()).entryList({".controller-*"}, QDir::AllEntries | QDir::Hidden),
                  QStringList());
    }
}

// A member whose header does not agree with its body, or whose fields are narrower than
// the controller writes them, is refused by name: its records are never half read.
TEST_F(ControllerArchives, AMemberWhoseHeaderDoesNotMatchItsBodyIsRefusedByName)
{
    using namespace TableLayouts;
    makeControllerTables(data, "használatban");
    const QMap<QString, QByteArray> before = memberBytes(data);
    const QString failure = kDamagedMembers;
    struct Case
    {
        const char* member;
        const char* how;
        std::function<void(const QString&)> make;
        const char* reason;
    };
    // 65535 is the most the two-byte record length of a dBase header can state. The sum for
    // xml_info.dbf is one byte for the deletion mark and the widths of the five fields, 153
    // together, so 152 is stated. Every record after the first would then be read from a shifted
    // position.
    const Case cases[] = {
        {"treeorig.dbf", "a record length of 65535", [](const QString& p) { statedRecordLength(p, 65535); },
         "rekordhossz (65535 bájt)"},
        {"fokjel.dbf", "cut mid-record", [](const QString& p) { cutBy(p, 1 + 10); }, "csonka"},
        {"fokadat.dbf", "cut by 40 bytes", [](const QString& p) { cutBy(p, 40); }, "csonka"},
        {"xml_info.dbf", "a record length one byte short",
         [](const QString& p) { statedRecordLength(p, 1 + 19 + 100 + 13 + 10 + 10 - 1); }, "rekordhossz"},
        {"foktorzs.dbf", "account numbers of three characters",
         [](const QString& p) {
             tableInPlaceOf(p, {{"FOKSZAM", FieldType::Character, 3, 0}, {"MEGNEVEZES", FieldType::Character, 50, 0}});
         },
         "túl keskeny mező: FOKSZAM (3, legalább 10 kell)"},
        {"fokjel.dbf", "amounts of twelve digits",
         [](const QString& p) {
             QList<FieldDef> layout = fokjel();
             // OSSZEG is the last field of this layout, as the expected reason shows. A field
             // added behind it would make this line narrow the wrong one.
             layout.last().length = 12;
             tableInPlaceOf(p, layout);
         },
         "túl keskeny mező: OSSZEG"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + ": " + c.how);
        TempDir src;
        makeControllerTables(src.path(), "hibás fejléc");
        // Puts records into the tables, because a wrong record length or a cut can only contradict
        // a body that exists.
        makeControllerLedger(src.path(), {{"311", "911", "1000"}, {"384", "311", "250.50"}}, {"311", "384"});
        {
            // The header table needs a record for the same reason. It is closed before the damage
            // is done, so no later write of the table can mend the file.
            DbfTable info;
            info.setTableName(src.file("xml_info.dbf"));
            info.open();
            info.append();
            info.fieldByName("CEGNEV").setAsString("Minta Kft.");
            info.post();
            info.close();
        }
        // Comes last, after all regular writing to the set.
        c.make(src.file(c.member));
        const QString zs = program.file(QStringLiteral("Data\\Save\\fejlec_%1.zs").arg(++n));
        ASSERT_TRUE(Pack7zArchive(zs, src.path()).ok());

        expectRefusedNaming(ControllerFiles::ReplaceFromArchive(zs, ControllerFiles::Members(), failure),
                            failure, c.member, c.reason, data, before);
    }
}

// What the controller does not read may differ, and what it reads may be wider: files of
// an earlier layout still open.
TEST_F(ControllerArchives, OtherWidthsAndFieldsTheControllerDoesNotReadStillOpen)
{
    using namespace TableLayouts;
    TempDir src;
    makeControllerTables(src.path(), "régebbi");
    // Wider account numbers and amounts, a tree with numeric fields and no USER field, a
    // header with a field more, a ledger without the fields the controller never reads.
    DbfTable::createTable(src.file("fokadat.dbf"),
                          {{"T_SZAMLA", FieldType::Character, 12, 0}, {"T_MEGNEV", FieldType::Character, 60, 0},
                           {"K_SZAMLA", FieldType::Character, 12, 0}, {"K_MEGNEV", FieldType::Character, 60, 0},
                           {"OSSZEG", FieldType::Numeric, 19, 2}});
    DbfTable::createTable(src.file("treeorig.dbf"),
                          {{"ID", FieldType::Character, 5, 0}, {"LEVEL", FieldType::Numeric, 2, 0},
                           {"TEXT", FieldType::Character, 200, 0}, {"SHEET", FieldType::Numeric, 3, 0},
                           {"ROW", FieldType::Float, 5, 0}});
    // The layout function returns a list by value, so the extra field is added to a temporary copy
    // and the layout itself stays as it is.
    DbfTable::createTable(src.file("xml_info.dbf"), xmlInfo() << FieldDef{"MEGJEGYZES", FieldType::Character, 20, 0});
    const QString zs = program.file("Data\\Save\\regebbi.zs");
    ASSERT_TRUE(Pack7zArchive(zs, src.path()).ok());
    // The last argument is only the lead text of a refusal; the empty result means the set was
    // opened.
    EXPECT_EQ(ControllerFiles::ReplaceFromArchive(zs, ControllerFiles::Members(), "nem"), QString());
    // Equal bytes show that the older table is taken over as it is and not rewritten to the
    // present layout, so readers have to cope with its field types and widths.
    EXPECT_EQ(readFile(data + "/treeorig.dbf"), readFile(src.file("treeorig.dbf")));
}

// The sizes the listing declares must fit in the free space beside "Data" before 7zz
// is asked to unpack anything.
TEST_F(ControllerArchives, AnArchiveLargerThanTheFreeSpaceIsRefusedBeforeItIsUnpacked)
{
    makeControllerTables(data, "használatban");
    const QMap<QString, QByteArray> before = memberBytes(data);
    TempDir src;
    makeControllerTables(src.path(), "új");
    // Two million zero bytes behind the table pack down to almost nothing, which gives a small
    // archive with a large declared size.
    writeFile(src.file("fokadat.dbf"), readFile(src.file("fokadat.dbf")) + QByteArray(2'000'000, '\0'));
    // Sums what the listing will declare, hidden files included, as the whole folder is packed.
    qint64 declared = 0;
    for (const QFileInfo& f : QDir(src.path()).entryInfoList(QDir::Files | QDir::Hidden))
        declared += f.size();
    const QString zs = program.file("Data\\Save\\nagy.zs");
    ASSERT_TRUE(Pack7zArchive(zs, src.path()).ok());
    // Guards the premise: if the padding did not compress, the size of the archive file alone
    // could explain a refusal.
    ASSERT_LT(QFileInfo(zs).size(), 100'000); // a small file that unpacks large

    TempDir tmp;
    LoggedArchiver archiver(tmp);
    QStringList asked;
    // The limit is met from both sides: one byte too few is refused, exactly enough is accepted.
    // The accepted case has to stay last, because it replaces the tables that the refused ones are
    // compared with.
    const struct
    {
        qint64 free;
        bool fits;
    } cases[] = {{0, false}, {declared - 1, false}, {declared, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.free);
        archiver.clearLog();
        asked.clear();
        // Answers in place of the real disk and notes which path was asked about. It holds
        // references to this round's case, so it is set again in each round before use.
        archiver.setFreeSpace([&](const QString& path) {
            asked << path;
            return c.free;
        });
        const QString problem = ControllerFiles::ReplaceFromArchive(zs, ControllerFiles::Members(), "Nem nyitható meg.");
        const QByteArray log = archiver.log();
        // Must come before first(), which needs a list with at least one element.
        ASSERT_FALSE(asked.isEmpty());
        // the work folder beside "Data" is where the members land first
        EXPECT_TRUE(asked.first().startsWith(program.path() + "/.controller-")) << asked.first().toStdString();
        // The padded table opens without complaint, so bytes behind the records are accepted,
        // whereas a table with bytes missing is refused.
        if (c.fits) {
            EXPECT_EQ(problem, QString());
            EXPECT_TRUE(log.contains("x\n"));
            // The checks below describe a refusal; after a success the tables are new and would
            // not match.
            continue;
        }
        EXPECT_TRUE(problem.startsWith("Nem nyitható meg.\r\n\r\nNincs elég hely a lemezen: ")) << problem.toStdString();
        EXPECT_EQ(log, "l\n"); // listed, never unpacked
        for (const QString& m : ControllerFiles::Members())
            EXPECT_EQ(readFile(data + "/" + m), before[m]) << m.toStdString();
        EXPECT_EQ(QDir(program.path()).entryList({".controller-*"}, QDir::AllEntries | QDir::Hidden),
                  QStringList());
    }
}

// A controller file carrying one of the program's own work files, or one that is not a 7z
// archive at all (a compressed stream may unpack to any size): refused from its listing,
// with the disk's room told small, before anything is unpacked; no table changes.
TEST_F(ControllerArchives, ForeignFormatsAndOurOwnWorkFilesAreRefusedBeforeAnythingIsUnpacked)
{
    makeControllerTables(data, "használatban");
    const QMap<QString, QByteArray> before = memberBytes(data);
    // Runs the command through a shell, since some cases need a pipe and a redirection. It gives
    // false when the command does not end within a minute or ends with an error code.
    const auto sh = [](const QString& command, const QString& dir) {
        QProcess p;
        p.setWorkingDirectory(dir);
        p.start("sh", {"-c", command});
        return p.waitForFinished(60000) && p.exitCode() == 0;
    };
    const struct
    {
        const char* name;
        // Null means nothing is added, so the tables themselves are in order and the archive
        // format is the only ground for refusal.
        const char* extra;   // a file added beside the tables, if any
        const char* command; // how the .zs is made in the tables' folder
        const char* said;
    } cases[] = {
        {"a journal", ".kestro-set-controller.done", "7zz a -t7z -pbodzak ../k.zs .", "(.kestro-set-controller.done)"},
        {"a rollback record", "fokjel.dbf.k3x9.undo", "7zz a -t7z -pbodzak ../k.zs .", "(fokjel.dbf.k3x9.undo)"},
        {"an aside", "fokadat.dbf.kestro-old-controller", "7zz a -t7z -pbodzak ../k.zs .",
         "(fokadat.dbf.kestro-old-controller)"},
        {"a controller work folder", ".controller-Ab12Cd/treeorig.dbf", "7zz a -t7z -pbodzak ../k.zs .",
         "(.controller-Ab12Cd)"},
        {"a bzip2 stream", nullptr, "tar cf - . | bzip2 > ../k.zs", "nem 7z archívum"},
        {"a gzip stream", nullptr, "tar cf - . | gzip > ../k.zs", "nem 7z archívum"},
        {"a zip archive", nullptr, "7zz a -tzip ../k.zs .", "nem 7z archívum"},
    };
    TempDir tmp;
    LoggedArchiver archiver(tmp);
    // The cases expect the foreign name or the format as the reason, even with just 4096 bytes
    // reported free.
    archiver.setFreeSpace([](const QString&) { return qint64(4096); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir src;
        // The tables get a subfolder because the commands write to ../k.zs; made inside the packed
        // folder, the archive could take itself in.
        QDir().mkpath(src.file("t"));
        makeControllerTables(src.file("t"), "idegen");
        if (c.extra)
            writeFile(src.file("t/") + c.extra, "E\t\tfokadat.dbf\t../../victim\t1\n");
        // Stops the test if a tool is missing or fails, since without an archive the refusal would
        // be for another reason.
        ASSERT_TRUE(sh(c.command, src.file("t")));
        archiver.clearLog();
        const QString problem = ControllerFiles::ReplaceFromArchive(src.file("k.zs"), ControllerFiles::Members(), "Nem nyitható meg.");
        EXPECT_TRUE(problem.startsWith("Nem nyitható meg.\r\n\r\n")) << problem.toStdString();
        // For the work folder the refusal names the folder and not the table in it, so a familiar
        // member name inside it does not help.
        EXPECT_TRUE(problem.contains(QString::fromUtf8(c.said))) << problem.toStdString();
        EXPECT_EQ(archiver.log(), "l\n"); // listed, never unpacked
        for (const QString& m : ControllerFiles::Members())
            EXPECT_EQ(readFile(data + "/" + m), before[m]) << m.toStdString();
        EXPECT_EQ(QDir(program.path()).entryList({".controller-*"}, QDir::AllEntries | QDir::Hidden), QStringList());
    }
}

// ---------------------------------------------------------------- posting


TEST(ControllerPosting, RoundsHalvesToTheEvenNeighbour)
{
    using ControllerPosting::RoundHalfEven;
    // Each row is dividend, divisor and quotient. 1500/1000 and 2500/1000 are both halfway and
    // both give 2, the even neighbour, while 3500/1000 gives 4. Negative values mirror this, and
    // 251/100 is past the half and goes up to 3.
    const struct
    {
        qint64 a, b, q;
    } cases[] = {{1499, 1000, 1},  {1500, 1000, 2},   {2500, 1000, 2},  {3500, 1000, 4},
                 {-1500, 1000, -2}, {-2500, 1000, -2}, {-1499, 1000, -1}, {50, 100, 0},
                 {150, 100, 2},    {-50, 100, 0},     {251, 100, 3},    {0, 1000, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundHalfEven(c.a, c.b), c.q) << c.a << "/" << c.b;
}

TEST(ControllerPosting, SumsByClassOnBothSidesOnlyForMarkedAccounts)
{
    TempDir dir;
    // 311 debit +, 454 credit +, 911 credit +, 511 debit +; 0, 6, 7 add nothing; the same
    // account on both sides cancels; 312 is listed but not marked.
    makeControllerLedger(dir.path(),
               {{"311", "911", "1000"},
                {"511", "454", "200.50"},   // 200.5 rounds to 200
                {"311", "311", "5000"},
                {"0001", "311", "7"},
                {"611", "711", "99"},
                {"312", "911", "1.5"},      // 1.5 rounds to 2
                {"384", "312", "0.5"},      // 0.5 rounds to 0
                {"384", "911", "3000000000"}},
               {"311", "454", "911", "511", "0001", "611", "711", "384"}, {"312"});
    // Returns the sums and also writes them to the marks table; the checks below look at both.
    const auto sums = ControllerPosting::SumAccounts(dir.path());
    // The 1000 debited counts up, the 7 credited counts down, and the 5000 posted to both sides
    // adds nothing.
    EXPECT_EQ(sums.value("311").sum, 1000 - 7);
    // The 1000, the 1.5 rounded to 2 and the three thousand million all stand on the credit side,
    // which is the positive one for this account.
    EXPECT_EQ(sums.value("911").sum, 1000 + 2 + 3000000000LL);
    EXPECT_EQ(sums.value("511").sum, 200);
    EXPECT_EQ(sums.value("454").sum, 200);
    EXPECT_EQ(sums.value("384").sum, 3000000000LL);
    // The first three are marked and still stay at 0 because of their class. 312 has postings but
    // no mark, so it stays at 0 for the other reason.
    for (const char* none : {"0001", "611", "711", "312"})
        EXPECT_EQ(sums.value(none).sum, 0) << none;
    EXPECT_FALSE(sums.value("312").marked);
    // The sums stand in the marks table, beyond 32 bits.
    DbfTable m;
    m.setTableName(dir.file("fokjel.dbf"));
    m.open();
    QStringList stored;
    // The amount is compared as text, so it passes through no number type that might shorten it.
    for (m.first(); !m.eof(); m.next())
        stored << m.fieldByName("FOKSZAM").asString() + "=" + m.fieldByName("OSSZEG").asString();
    m.close();
    EXPECT_TRUE(stored.contains("911=3000001002")) << stored.join(' ').toStdString();
    // An unmarked account gets 0 written in the table too, so no sum from an earlier run can
    // linger there.
    EXPECT_TRUE(stored.contains("312=0"));
}

TEST(ControllerPosting, EachLeadSheetRowGetsTheTotalOfItsMarkedAccounts)
{
    // Each account is its mark and its sum in whole units. 313 has a large sum without a mark, so
    // adding it by mistake would show at once.
    QHash<QString, ControllerPosting::Account> accounts = {
        {"311", {true, 1499}}, {"312", {true, 1}}, {"313", {false, 500000}},
        {"911", {true, -1500}}, {"454", {true, 2500}}, {"384", {true, 3000000000LL}}};
    const QList<ControllerFiles::TreeRow> tree = {
        {1, "A. főlap", 1, 0},          // a heading with ROW 0 writes nothing
        {2, "Vevők", 1, 10},
        {3, "311*Vevő", 1, 10},
        {3, "312 Vevő B", 1, 10},
        {3, "313*Nem jelölt", 1, 10},   // listed, no longer marked
        {2, "Üres sor", 1, 11},         // no accounts: 0
        {2, "Bevétel", 2, 5},
        {3, "911*Árbevétel", 2, 5},
        {2, "Szállítók", 2, 6},
        {3, "454*Szállító", 2, 6},
        {2, "Bank", 2, 7},
        {3, "384*Bank", 2, 7},
        {2, "Lap nélkül", 0, 9},        // no sheet: passed over
        {3, "311*Vevő", 0, 9}};
    using C = ControllerPosting::Cell;
    // Several cells may be given for one row of a sheet, and the map keeps the last of them. This
    // matches the posting into the workbook, where a later value for the same cell wins.
    auto last = [](const QList<C>& cells) {
        QMap<QPair<int, int>, qint64> m;
        for (const C& c : cells)
            m[{c.sheet, c.row}] = c.value;
        return m;
    };
    // Row 10 gets 1499 + 1 = 1500, without the 500000 of 313. Comparing the whole map also proves
    // that nothing is written for row 0 or for sheet 0.
    const auto whole = last(ControllerPosting::RowCells(tree, accounts, false));
    EXPECT_EQ(whole, (QMap<QPair<int, int>, qint64>{{{1, 10}, 1500}, {{1, 11}, 0}, {{2, 5}, -1500},
                                                      {{2, 6}, 2500}, {{2, 7}, 3000000000LL}}));
    // The total is rounded, not the single accounts: 1500 gives 2, while 1499 and 1 rounded one by
    // one would give 1 + 0 = 1. The halves go to the even neighbour, so 2500 also gives 2.
    const auto thousands = last(ControllerPosting::RowCells(tree, accounts, true));
    EXPECT_EQ(thousands, (QMap<QPair<int, int>, qint64>{{{1, 10}, 2}, {{1, 11}, 0}, {{2, 5}, -2},
                                                          {{2, 6}, 2}, {{2, 7}, 3000000}}));
}

TEST(ControllerPosting, TheWorkbookIsWrittenOnceOrNotAtAll)
{
    TempDir dir;
    Workbook book;
    book.setSheetCount(2);
    // The arguments are sheet, row and column, so column 4 is D and this formula stands in D12,
    // right below the two cells that get posted.
    book.setFormula(1, 12, 4, "D10+D11");
    // An old value in D10, so that the posting has something to overwrite.
    book.setNumber(1, 10, 4, 99);
    book.setText(1, 1, 1, "Ügyfél neve: Minta");
    const QString path = dir.file("osszes.vts");
    VtsFile::write(book, path);
    const QByteArray before = readFile(path);

    // A missing sheet and a locked cell of a protected book: nothing is written.
    EXPECT_TRUE(ControllerPosting::PostIntoWorkbook(path, {{1, 10, 5}, {3, 4, 1}})
                    .contains("nincs 3. munkalap"));
    // The first cell of that call was valid, yet it was not written either: one impossible cell
    // stops the whole posting.
    EXPECT_EQ(readFile(path), before);
    Workbook locked = book;
    // Only D11 is locked. The call below also posts to D10, which shows again that the cells that
    // could be written are held back with the one that cannot.
    locked.setProtection(1, 11, 4, true, false);
    locked.protection = true;
    VtsFile::write(locked, path);
    const QByteArray lockedBytes = readFile(path);
    EXPECT_TRUE(ControllerPosting::PostIntoWorkbook(path, {{1, 10, 5}, {1, 11, 6}})
                    .contains("védett"));
    EXPECT_EQ(readFile(path), lockedBytes);

    // Puts the unprotected book back, since the file on disk is still the locked one.
    VtsFile::write(book, path);
    // D10 is given twice and the later value has to win. A posted cell names only sheet, row and
    // value; the column is D for all of them.
    EXPECT_EQ(ControllerPosting::PostIntoWorkbook(path, {{1, 10, 0}, {1, 10, 3000000000LL}, {1, 11, -7}}),
              QString());
    const Workbook after = VtsFile::read(path);
    EXPECT_EQ(after.value(1, 10, 4), Value::num(3000000000.0));
    EXPECT_EQ(after.value(1, 11, 4), Value::num(-7));
    // 3000000000 - 7 = 2999999993, so the formula was worked out from the new values before the
    // book was saved.
    EXPECT_EQ(after.value(1, 12, 4), Value::num(2999999993.0));   // recalculated
    EXPECT_EQ(after.value(1, 1, 1), Value::str("Ügyfél neve: Minta"));
}
