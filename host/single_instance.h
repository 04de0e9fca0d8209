#pragma once

#include <QObject>

#include <memory>

// One running client per user. The first start holds the instance and hears later starts asking for its
// window; a later start asks the running one and ends.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    // True: this process is the running client (also when the test itself failed) and listens from now on.
    // False: another client runs and was asked to bring its window forward, as far as it could be reached.
    bool acquire();
    // A later start whose link the running client took: asks it to bring its window forward.
    static void activateRunning();

signals:
    // A later start asked for the window.
    void activationRequested();

private:
    struct Platform;
    std::unique_ptr<Platform> d;
};
