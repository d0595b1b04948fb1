#pragma once
// The data store: every table component of the program, the local SQL component and a
// data source per table. No table is open between operations; each operation points a
// table at its file by full path, opens it, works and closes it.
#include "platform/dbf/DbfDataSource.h"
#include "platform/dbf/DbfTable.h"
#include "platform/dbf/LocalSql.h"

#include <QObject>

class ClientControls;
class XMLStatControls;

// The tables of the catalogue, in one list so that each gets its data source.
#define KESTRO_DM_TABLES(X)                                                                 \
    X(Partner) X(PartnerKeres) X(PartnerImport) X(Modszer) X(Save) X(Status) X(Work)        \
    X(Ceg) X(Progress) X(Tree) X(Kapcsol) X(TreeExport) X(TreeIn) X(TreeInsert) X(TreeOut)  \
    X(RegiSave) X(Zaro) X(Tablafel)                                                         \
    X(TreeOrig) X(TreeUres) X(Fok) X(FokAdat) X(FokJel) X(XML_info) X(XMLAdatok)            \
    X(Cegadatok) X(Ellenorzes) X(SzSzamCsop) X(Naplok) X(Idoszakok) X(Szamlaszamok)         \
    X(Partnerek) X(Rogzitok) X(Bizonylatok) X(Tetelek) X(Hiba) X(Fokarton) X(Fokarton2)     \
    X(Fokarton3) X(FokartonD) X(FokartonD2) X(FokartonD3) X(Lista)                          \
    X(XMLStat) X(XMLStat15) X(XMLStat16) X(BFordNap) X(BTipus) X(J_Kiadas) X(J_KiIdo)       \
    X(TevTipus) X(UgyErtek) X(UgyKozer) X(UgyMNB) X(UgyTipus) X(V_Fajta)                    \
    X(DBs) X(CegStart) X(Sheets) X(Work_2012) X(Work_2013)

class Tdm : public QObject
{
    Q_OBJECT
public:
    explicit Tdm(QObject* parent = nullptr);
    ~Tdm() override;

#define KESTRO_DM_DECLARE(role)                                                             \
    DbfTable* tbl##role = nullptr;                                                          \
    DbfDataSource* dsr##role = nullptr;
    KESTRO_DM_TABLES(KESTRO_DM_DECLARE)
#undef KESTRO_DM_DECLARE

    // A second copy of the tree layout that nothing uses.
    DbfTable* Table1 = nullptr;
    // Local SQL over dBase files.
    LocalSql* tblQuery = nullptr;
    DbfDataSource* dsrQuery = nullptr;

    // The creation handler: opens the clients, the methods and the settings record once
    // and closes them again.
    void DataModuleCreate();
    void tblSaveAfterScroll() {}

    // Every table is opened the same way: closed if open, pointed at its full path, the
    // index file and tag added where there is one, opened.
    // `relative` is a program-folder literal ("Data\\partner.dbf") or a full path.
    static void OpenTable(DbfTable* table, const QString& relative,
                          const QString& indexFile = QString(), const QString& tag = QString(),
                          bool exclusive = false);
    // Points a table at its file without opening it.
    static void PointTable(DbfTable* table, const QString& relative,
                           const QString& indexFile = QString(),
                           const QString& tag = QString());
    // Closes every table of the store.
    void CloseAll();

    // All table components, for tests and for closing everything.
    QList<DbfTable*> tables() const;

    // The rules on the client table (ClientRules.cpp). They run whoever changes the
    // table and set the client controls of the master data window when one is attached.
    bool NewClientPending = false;
    ClientControls* PartnerControls = nullptr;
    void ApplySampleClientLock();
    void tblPartnerBeforeInsert();
    void tblPartnerNewRecord();
    void tblPartnerBeforePost();
    void tblPartnerAfterPost();
    void tblPartnerAfterCancel();
    void tblPartnerBeforeEdit();
    void tblPartnerBeforeDelete();
    void tblPartnerAfterDelete();
    void tblPartnerAfterScroll();

    // The row rules of the current chamber report table (chamber_report/ChamberRules.cpp).
    // They set the report window's controls when it is attached.
    XMLStatControls* XMLStatWindow = nullptr;
    void tblXMLStat16BeforeInsert();
    void tblXMLStat16NewRecord();
    void tblXMLStat16BeforeEdit();
    void tblXMLStat16BeforePost();
    void tblXMLStat16AfterPost();
    void tblXMLStat16AfterCancel();
    void tblXMLStat16BeforeDelete();
    void tblXMLStat16AfterDelete();
    void tblXMLStat16AfterScroll();
    void StringField27Change();
    // The firm-id, revenue and balance-sheet controls by the current row's values.
    void XMLStat16EnableByRow();
    // The report window's import button: enabled while the current table holds no row.
    void XMLStat16ImportByEmptiness();

private:
    void addLookups();
    void installPartnerRules();
    void installXMLStatRules();
    // Code of the client row whose edit is under way; the sample client stays read-only
    // even when an edit of it was started by code.
    QString m_partnerEditCode;
};

extern Tdm* dm;
