#pragma once
// Keeps one copy of the program per user: the first copy listens on a local socket named
// after the title and the user; a later copy asks it to come to the front and ends.
#include <QObject>
#include <QString>

class QLocalServer;

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(const QString& title, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket name for this title and the current user.
    QString key() const { return m_key; }
    // True when another copy is running; it has been asked to come to the front.
    bool activateRunningCopy(int timeoutMs = 1000) const;
    // Starts listening, so later copies find this one. False when the name is taken by a
    // copy that still answers.
    bool listen();

signals:
    // Another copy asked this one to restore and raise its main window.
    void activationRequested();

private:
    QString m_key;
    QLocalServer* m_server = nullptr;
};
