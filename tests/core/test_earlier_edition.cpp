// Finding an earlier edition's installation on the machine.
#include "common/TempDir.h"
#include "core/AppPaths.h"
#include "core/EarlierEdition.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// An installation: the folder and its Data folder, with a register unless told otherwise.
QString install(const TempDir& root, const QString& folder, bool withRegister = true,
                const QString& dataName = QStringLiteral("Data"),
                const QString& registerName = QStringLiteral("save.dbf"))
{
    // The returned path ends with a slash, the form in which EarlierEditionDataFolder reports a
    // match, so tests can compare the two directly.
    const QString data = root.file(folder + '/' + dataName);
    QDir().mkpath(data);
    if (withRegister)
        root.write(folder + '/' + dataName + '/' + registerName, "register");
    return data + '/';
}

// The search roots are shared by the whole process, so the fixture clears them after each test.
// The destructor body runs before the temporary folders are removed, so the roots stop naming them
// first.
struct EarlierEditionSearch : ::testing::Test
{
    TempDir first;
    TempDir second;
    ~EarlierEditionSearch() override { SetEarlierEditionSearchRoots({}); }
};

} // namespace

TEST_F(EarlierEditionSearch, FirstInstallationWithARegisterInSortedOrderAndItsOwnLetterCase)
{
    // A look-alike without a register comes first in the order and is passed over.
    install(first, "a/Kestro19 mentes", false);
    // Folder, Data folder and register are all spelled in unusual case. They must match regardless
    // of case, yet the result must keep the spelling on disk. The valid folder under c sorts later
    // and loses.
    const QString wanted = install(first, "b/Programok/KeStRo19", true, "DATA", "SAVE.DBF");
    install(first, "c/Kestro19");
    SetEarlierEditionSearchRoots({first.path(), second.path()});
    EXPECT_EQ(EarlierEditionDataFolder(19), wanted);
    // A dash, not an empty string, means nothing was found.
    EXPECT_EQ(EarlierEditionDataFolder(25), QStringLiteral("-"));
}

TEST_F(EarlierEditionSearch, RootsInOrderAndFourLevelsDeep)
{
    // The installation folder itself counts as a level, so 1/2/3/Kestro25 is at level four and
    // still found. In the first case a deeper match in the first root beats a shallower one in the
    // second: root order outranks depth.
    struct Case
    {
        const char* inFirst;
        const char* inSecond;
        int expectRoot;   // 0 none, 1 first, 2 second
    } cases[] = {
        {"x/Kestro25", "Kestro25", 1},
        {nullptr, "y/Kestro25", 2},
        {"1/2/3/Kestro25", nullptr, 1},       // level four
        {"1/2/3/4/Kestro25", nullptr, 0},     // level five
        {"1/2/3/4/Kestro25", "Kestro25", 2},
    };
    for (const Case& c : cases) {
        // New folders for each case, so an installation from an earlier case cannot be found by a
        // later one.
        TempDir a, b;
        QString wanted = QStringLiteral("-");
        if (c.inFirst) {
            const QString d = install(a, QString::fromUtf8(c.inFirst));
            if (c.expectRoot == 1)
                wanted = d;
        }
        if (c.inSecond) {
            const QString d = install(b, QString::fromUtf8(c.inSecond));
            if (c.expectRoot == 2)
                wanted = d;
        }
        SCOPED_TRACE(std::string(c.inFirst ? c.inFirst : "-") + " | " +
                     (c.inSecond ? c.inSecond : "-"));
        SetEarlierEditionSearchRoots({a.path(), b.path()});
        EXPECT_EQ(EarlierEditionDataFolder(25), wanted);
    }
}

TEST_F(EarlierEditionSearch, SymbolicLinksAreNotFollowed)
{
    // A link back to the root would loop; a link to an installation elsewhere is not taken.
    QDir().mkpath(first.file("loop"));
    // The first argument is the target and the second the link to create.
    ASSERT_TRUE(QFile::link(first.path(), first.file("loop/back")));
    install(second, "Kestro19");
    ASSERT_TRUE(QFile::link(second.file("Kestro19"), first.file("Kestro19 link")));
    SetEarlierEditionSearchRoots({first.path()});
    EXPECT_EQ(EarlierEditionDataFolder(19), QStringLiteral("-"));
    // A real folder in the same root is found next, which shows that the links were skipped rather
    // than ending the search. The roots are not set again, so the answer must come from a new look
    // at the disk.
    const QString wanted = install(first, "z/Kestro19");
    EXPECT_EQ(EarlierEditionDataFolder(19), wanted);
}

TEST_F(EarlierEditionSearch, DefaultRootsAreTheProgramFoldersParentThenHome)
{
    TempDir machine;
    QDir().mkpath(machine.file("Kestro26"));
    AppPaths::setProgramFolder(machine.file("Kestro26"));
    // No roots are set in this test, so the defaults are returned, worked out from the program
    // folder set just above.
    const QStringList roots = EarlierEditionSearchRoots();
    // Reset before the assertions, because a failing ASSERT leaves the test at once and would
    // leave the folder set for later tests.
    AppPaths::setProgramFolder(QString());
    ASSERT_EQ(roots.size(), 2);
    // Compared in canonical form because the temporary folder may be reached through a symbolic
    // link.
    EXPECT_EQ(QFileInfo(roots[0]).canonicalFilePath(), QFileInfo(machine.path()).canonicalFilePath());
    EXPECT_EQ(roots[1], QDir::homePath());
}
