/*
 * Keeps connection passwords in the system's keyring through QtKeychain. Each operation builds a
 * job on the stack, gives it the entry's key, runs it to its end and turns a failure into a
 * Turkish sentence. The calls look synchronous, but a local event loop runs while they wait, so
 * other events of the thread can be handled before they return.
 */
#include "core/pg/password_keeper.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>

namespace {

// Runs `job` to its end, waiting in a local event loop for its answer.
void run_to_end(QKeychain::Job &job)
{
    // The flag covers a job that finishes inside start(): quit() would then come before exec(),
    // and the loop would wait for a signal already sent.
    bool finished = false;
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    job.start();
    if (!finished)
        loop.exec();
}

template <typename JobType> void prepare(JobType &job, const ServerAddress &address)
{
    // The job is a local variable of the caller; deleting itself after finishing would free stack
    // memory and take away the result still to be read.
    job.setAutoDelete(false);
    // Never a file in clear when there is no keyring: the job fails instead.
    job.setInsecureFallback(false);
    job.setKey(password_key(address));
}

// Call it only after the job has finished, as the error is not set before. Errors without a
// sentence of their own carry the keyring's own text.
QString keyring_reason(const QKeychain::Job &job)
{
    switch (job.error()) {
    case QKeychain::EntryNotFound:
        return QStringLiteral("Anahtarlıkta bu bağlantının parolası yok.");
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied:
        return QStringLiteral("Anahtarlığa erişim izni verilmedi.");
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return QStringLiteral("Bu bilgisayarda kullanılabilen bir parola anahtarlığı yok.");
    default:
        return QStringLiteral("Parola anahtarlığı işlemi yapamadı: %1").arg(job.errorString());
    }
}

class SystemKeyring : public PasswordKeeper {
public:
    // `reason` is written without a check on failure, so it must not be null; the same holds for
    // keep and forget.
    std::optional<QString> read(const ServerAddress &address, QString *reason) override
    {
        QKeychain::ReadPasswordJob job(password_service());
        prepare(job, address);
        run_to_end(job);
        if (job.error() != QKeychain::NoError) {
            *reason = keyring_reason(job);
            return std::nullopt;
        }
        return job.textData();
    }

    bool keep(const ServerAddress &address, const QString &password, QString *reason) override
    {
        QKeychain::WritePasswordJob job(password_service());
        prepare(job, address);
        job.setTextData(password);
        run_to_end(job);
        if (job.error() == QKeychain::NoError)
            return true;
        *reason = keyring_reason(job);
        return false;
    }

    bool forget(const ServerAddress &address, QString *reason) override
    {
        QKeychain::DeletePasswordJob job(password_service());
        prepare(job, address);
        run_to_end(job);
        // A missing entry counts as success, since the password is gone either way.
        if (job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound)
            return true;
        *reason = keyring_reason(job);
        return false;
    }
};

} // namespace

std::unique_ptr<PasswordKeeper> system_keyring() { return std::make_unique<SystemKeyring>(); }
