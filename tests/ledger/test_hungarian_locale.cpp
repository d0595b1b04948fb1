// The program on a machine whose locale is not Hungarian: this test program sets an English
// and a bare "C" locale in its environment before Qt starts, then does what the program's
// start-up does. A typed "1000,5" is one thousand and a half, amounts in the grids read with
// a decimal comma, and the file dialog writes its dates the Hungarian way; the query text
// keeps its point.
#include "SmallLedgerWindow.h"
#include "common/ProgramFolder.h"
#include "common/ScriptedDialogs.h"
#include "common/TempDir.h"
#include "common/TestRun.h"
#include "core/DbGrid.h"
#include "core/uDM.h"
#include "ledger/LedgerAmountEdit.h"
#include "ledger/LedgerTables.h"
#include "ledger/uFokarton.h"
#include "ledger/uXMLAdatok.h"
#include "platform/shell/ProgramLocale.h"
#include "workspace/uMain.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

void type(QDoubleSpinBox* box, const QString& text)
{
    QLineEdit* edit = box->findChild<QLineEdit*>();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
    box->interpretText();
}

void type(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// The value of an amount control built in the default locale of the moment, once the
// text is typed into it.
double typedAmount(const QString& text)
{
    QDoubleSpinBox box;
    box.setRange(-1e13, 1e13);
    box.setDecimals(2);
    type(&box, text);
    return box.value();
}

// The window tests of a machine whose locale is not Hungarian.
class LocaleOfTheMachine : public SmallLedgerWindow
{
};

} // namespace

TEST(MachineLocale, TheEnvironmentIsNotHungarianButTheProgramIs)
{
    // Without this the tests below would prove nothing.
    EXPECT_EQ(QLocale::system().decimalPoint(), QStringLiteral("."));
    EXPECT_EQ(QLocale().language(), QLocale::Hungarian);
    EXPECT_EQ(QLocale().decimalPoint(), QStringLiteral(","));

    // A control built in the system's locale reads the comma as a thousands separator: the
    // fault the program's start-up keeps away.
    QLocale::setDefault(QLocale::system());
    EXPECT_NE(typedAmount(QStringLiteral("1000,5")), 1000.5);
    ProgramLocale::install();
    EXPECT_EQ(typedAmount(QStringLiteral("1000,5")), 1000.5);
}

TEST_F(LocaleOfTheMachine, ATypedValueRangeQueriesTheRightAmountAndTheCardReadsWithAComma)
{
    ASSERT_NO_FATAL_FAILURE(import());
    // The import sets the range back to nothing, written the Hungarian way.
    EXPECT_EQ(window->ceErtekhatarMin->text(), QStringLiteral("0,00"));

    window->chkFokonyviSzamlaszam->setChecked(false);
    window->chkBizonylatDatum->setChecked(false);
    window->chkErtekhatar->setChecked(true);
    type(window->ceErtekhatarMin, QStringLiteral("1000,5"));
    type(window->ceErtekhatarMax, QStringLiteral("2000"));
    EXPECT_EQ(window->ceErtekhatarMin->value(), 1000.5);
    window->btnValogatasClick();
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.messages().join("\n").toStdString();
    EXPECT_TRUE(LastLocalSql.endsWith(
        QStringLiteral(" WHERE (OSSZEG BETWEEN 1000.5 AND 2000) ORDER BY GE_DATUM, BIZONYSZAM")))
        << LastLocalSql.toStdString();

    // The one item of 1000,5 on the card, its debit shown with a comma as the total is.
    QAbstractItemModel* card = window->dbgrid4->model();
    ASSERT_EQ(card->rowCount(), 1);
    EXPECT_EQ(card->index(0, 4).data().toString(), QStringLiteral("1000,5"));
    EXPECT_EQ(window->lblSumT2->text(), QStringLiteral("1 000,5 ft"));
    // The table's own text keeps its point.
    dm->tblFokartonD2->first();
    EXPECT_EQ(dm->tblFokartonD2->fieldByName("OSSZEG_T").asString().trimmed(), QStringLiteral("1000.5"));
}

// The card's grid at the width a 1024-pixel screen leaves it: the voucher, date, both
// accounts and both amounts stay in sight, the amounts whole.
TEST_F(LocaleOfTheMachine, TheCardsAmountsStayInSightInANarrowGrid)
{
    ASSERT_NO_FATAL_FAILURE(import());
    window->chkFokonyviSzamlaszam->setChecked(false);
    window->chkBizonylatDatum->setChecked(false);
    window->btnValogatasClick();
    DbGrid* grid = window->dbgrid4;
    ASSERT_GT(grid->model()->rowCount(), 0);
    window->resize(1024, 740);
    window->show();
    QApplication::processEvents();
    const int room = grid->viewport()->width();
    ASSERT_LT(room, 90 + 80 + 90 + 90 + 100 + 100) << "the grid is not narrow here";
    const int right = grid->columnViewportPosition(5) + grid->columnWidth(5);
    EXPECT_LE(right, room);
    // The date, the accounts and the amounts are not cut short.
    for (int c = 1; c <= 5; ++c)
        for (int r = 0; r < grid->model()->rowCount(); ++r) {
            const QString text = grid->model()->index(r, c).data().toString();
            EXPECT_LT(grid->fontMetrics().horizontalAdvance(text), grid->columnWidth(c))
                << "column " << c << " " << text.toStdString();
        }
}

TEST(MachineLocale, TheFileDialogWritesDatesAndSizesTheHungarianWay)
{
    TempDir dir;
    const QString path = dir.write(QStringLiteral("kivonat.xml"), QByteArray(1536, 'x'));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2026, 12, 13), QTime(10, 5)),
                                  QFileDevice::FileModificationTime));
    }
    QFileDialog dialog(nullptr, QStringLiteral("Megnyitás"), dir.path());
    ProgramLocale::localiseFileDialog(dialog);
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
    QAbstractProxyModel* proxy = dialog.proxyModel();
    ASSERT_NE(proxy, nullptr);
    auto* files = qobject_cast<QFileSystemModel*>(proxy->sourceModel());
    ASSERT_NE(files, nullptr);
    // The file model reads the folder in a thread of its own.
    QModelIndex source;
    for (int i = 0; i < 200 && !(source = files->index(path, 3)).isValid(); ++i)
        QTest::qWait(20);
    ASSERT_TRUE(source.isValid());
    for (int i = 0; i < 200 && !files->lastModified(source).isValid(); ++i)
        QTest::qWait(20);
    EXPECT_EQ(proxy->mapFromSource(source).data().toString(), QStringLiteral("2026.12.13. 10:05"));
    const QString size = proxy->mapFromSource(files->index(path, 1)).data().toString();
    EXPECT_TRUE(size.startsWith(QStringLiteral("1,5"))) << size.toStdString();
    // The name column is the file model's own.
    EXPECT_EQ(proxy->mapFromSource(files->index(path, 0)).data().toString(), QStringLiteral("kivonat.xml"));
}

int main(int argc, char** argv)
{
    // An English desktop's locale over a bare container's: neither is Hungarian. The run
    // then does what the program's start-up does first.
    qputenv("LANG", "C.UTF-8");
    qputenv("LC_ALL", "en_US.UTF-8");
    return runTests(argc, argv);
}
