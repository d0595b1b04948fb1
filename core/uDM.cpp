#include "uDM.h"

#include "AppPaths.h"
#include "TableLayouts.h"

#include <QFileInfo>

Tdm* dm = nullptr;

namespace {
QString fullPath(const QString& relativeOrFull)
{
    const QString n = AppPaths::native(relativeOrFull);
    if (QFileInfo(n).isAbsolute())
        return AppPaths::resolveCase(n);
    return AppPaths::path(relativeOrFull);
}
} // namespace

Tdm::Tdm(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dm"));
    TableLayouts::registerIndexDefs();
#define KESTRO_DM_CREATE(role)                                                              \
    tbl##role = new DbfTable(this);                                                         \
    tbl##role->setObjectName(QStringLiteral("tbl" #role));                                  \
    dsr##role = new DbfDataSource(tbl##role, this);                                         \
    dsr##role->setObjectName(QStringLiteral("dsr" #role));
    KESTRO_DM_TABLES(KESTRO_DM_CREATE)
#undef KESTRO_DM_CREATE
    Table1 = new DbfTable(this);
    Table1->setObjectName(QStringLiteral("Table1"));
    tblQuery = new LocalSql(this);
    tblQuery->setObjectName(QStringLiteral("tblQuery"));
    dsrQuery = new DbfDataSource(tblQuery, this);
    dsrQuery->setObjectName(QStringLiteral("dsrQuery"));
    // The settings record's own data source is bound to no table.
    dsrWork->setDataset(nullptr);
    tblSave->afterScroll = [this](Dataset&) { tblSaveAfterScroll(); };
    addLookups();
    installPartnerRules();
    installXMLStatRules();
}

Tdm::~Tdm()
{
    // The data sources go first: a view still on one sees its model go while the table
    // stands, and no table signal reaches a data source of a store half taken down.
    for (DbfDataSource* source : findChildren<DbfDataSource*>(Qt::FindDirectChildrenOnly))
        delete source;
#define KESTRO_DM_FORGET(role) dsr##role = nullptr;
    KESTRO_DM_TABLES(KESTRO_DM_FORGET)
#undef KESTRO_DM_FORGET
    dsrQuery = nullptr;
    // The tables close while the store their rules run on is whole; a table closing in its
    // own destructor would run them on what is left of it.
    // One that refuses to close does not keep the others open.
    QList<Dataset*> datasets;
    for (DbfTable* t : tables())
        datasets << t;
    datasets << tblQuery;
    for (Dataset* t : datasets) {
        try {
            if (t->active())
                t->close();
        } catch (...) {
        }
    }
    if (dm == this)
        dm = nullptr;
}

void Tdm::addLookups()
{
    auto lookup = [](DbfTable* t, const char* name, int len, const char* key, Dataset* into,
                     const char* intoKey, const char* result) {
        LookupFieldDef d;
        d.name = QString::fromLatin1(name);
        d.length = len;
        d.keyFields = {QString::fromLatin1(key)};
        d.lookupDataset = into;
        d.lookupKeyFields = {QString::fromLatin1(intoKey)};
        d.resultField = QString::fromLatin1(result);
        t->addLookupField(d);
    };
    lookup(tblSave, "MEGNEVEZES", 50, "ID", tblPartner, "PA_AZON", "PA_HNEV1");
    lookup(tblSave, "MODSZERNEV", 50, "MODSZER", tblModszer, "ID", "MODSZNEV");
    lookup(tblWork, "MEGNEVEZES", 75, "ID", tblPartner, "PA_AZON", "PA_HNEV1");
    lookup(tblWork, "MODSZERNEV", 50, "MODSZER", tblModszer, "ID", "MODSZNEV");
    lookup(tblWork, "U_IRSZAM", 20, "ID", tblPartner, "PA_AZON", "PA_IRSZAM");
    lookup(tblWork, "U_TELEP", 20, "ID", tblPartner, "PA_AZON", "PA_HELYSEG");
    lookup(tblWork, "U_UTCA", 20, "ID", tblPartner, "PA_AZON", "PA_UTCA");
    lookup(tblWork, "U_HAZSZAM", 20, "ID", tblPartner, "PA_AZON", "PA_HAZSZAM");
    lookup(tblWork, "U_CEGBEJ", 20, "ID", tblPartner, "PA_AZON", "CEGBEJSZAM");
    // A register of this installation or of an earlier edition, named by this
    // installation's clients and methods.
    lookup(tblRegiSave, "MODSZER_NEVE", 50, "MODSZER", tblModszer, "ID", "MODSZNEV");
    lookup(tblRegiSave, "PARTNER_NEVE", 50, "ID", tblPartner, "PA_AZON", "PA_HNEV1");
}

void Tdm::PointTable(DbfTable* table, const QString& relative, const QString& indexFile,
                     const QString& tag)
{
    if (table->active())
        table->close();
    table->setTableName(fullPath(relative));
    table->clearIndexFiles();
    if (!indexFile.isEmpty())
        table->addIndexFile(fullPath(indexFile));
    table->setIndexName(tag);
}

void Tdm::OpenTable(DbfTable* table, const QString& relative, const QString& indexFile,
                    const QString& tag, bool exclusive)
{
    PointTable(table, relative, indexFile, tag);
    table->setExclusive(exclusive);
    table->open();
}

void Tdm::DataModuleCreate()
{
    OpenTable(tblPartner, QStringLiteral("Data\\partner.dbf"),
              QStringLiteral("Data\\partner.mdx"), QStringLiteral("partner"));
    OpenTable(tblModszer, QStringLiteral("Data\\modszer.dbf"));
    OpenTable(tblWork, QStringLiteral("Data\\work.dbf"));
    tblWork->close();
    tblModszer->close();
    tblPartner->close();
}

void Tdm::CloseAll()
{
    for (DbfTable* t : tables())
        if (t->active())
            t->close();
    if (tblQuery->active())
        tblQuery->close();
}

QList<DbfTable*> Tdm::tables() const
{
    QList<DbfTable*> list;
#define KESTRO_DM_LIST(role) list << tbl##role;
    KESTRO_DM_TABLES(KESTRO_DM_LIST)
#undef KESTRO_DM_LIST
    list << Table1;
    return list;
}
