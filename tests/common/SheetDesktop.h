#pragma once
// A desktop with or without a spreadsheet program, for the Excel buttons' rules: the
// desktop's application folders point at a temporary one for the life of the object.
#include "TempDir.h"

#include <QByteArray>

class SheetDesktop
{
public:
    explicit SheetDesktop(bool present)
    {
        if (present)
            m_xdg.write(QStringLiteral("applications/kestro-test-sheet.desktop"),
                        "[Desktop Entry]\nType=Application\nName=Sheet\nExec=true %f\n"
                        "MimeType=application/vnd.openxmlformats-officedocument.spreadsheetml.sheet;\n");
        m_oldHome = qgetenv("XDG_DATA_HOME");
        m_oldDirs = qgetenv("XDG_DATA_DIRS");
        qputenv("XDG_DATA_HOME", m_xdg.path().toUtf8());
        qputenv("XDG_DATA_DIRS", m_xdg.path().toUtf8());
    }
    ~SheetDesktop()
    {
        restore("XDG_DATA_HOME", m_oldHome);
        restore("XDG_DATA_DIRS", m_oldDirs);
    }

private:
    static void restore(const char* name, const QByteArray& old)
    {
        if (old.isNull())
            qunsetenv(name);
        else
            qputenv(name, old);
    }
    TempDir m_xdg;
    QByteArray m_oldHome, m_oldDirs;
};
