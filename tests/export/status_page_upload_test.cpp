// The upload's decisions without a network: which refusal is logged, when a
// dial-up connection is asked for, used and hung up, when an upload is
// skipped or owed. The transfer is a stand-in that records its jobs and can
// be held, so the order of the steps around it can be seen.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "event_wait.h"
#include "export/fake_dial_up.h"
#include "export/status_page_upload.h"
#include "export/upload_log.h"
#include "export/upload_texts.h"
#include "records/settings.h"

namespace tolvana {
namespace {

using test::waitFor;

QString utf8(const char* text) { return QString::fromUtf8(text); }

/// Stands in for libcurl: records every job, answers `ok`, and while held
/// keeps the worker thread waiting.
class TransferStandIn {
public:
    FtpUploader::Transfer function() {
        return [this](const FtpJob& job, const std::atomic<bool>& abort) {
            std::unique_lock lock(m_mutex);
            m_jobs.push_back(job);
            m_running = true;
            // The abort flag comes without a notification: look at it often.
            while (m_held && !abort.load()) {
                m_released.wait_for(lock, std::chrono::milliseconds(10));
            }
            m_running = false;
            return m_ok ? FtpResult{true, utf8(upload_text::kTransferred)}
                        : FtpResult{false, utf8(upload_text::kNotTransferred) + utf8(upload_text::kReasonConnect)};
        };
    }
    void hold() {
        const std::lock_guard lock(m_mutex);
        m_held = true;
    }
    void release() {
        {
            const std::lock_guard lock(m_mutex);
            m_held = false;
        }
        m_released.notify_all();
    }
    void answer(bool ok) {
        const std::lock_guard lock(m_mutex);
        m_ok = ok;
    }
    bool running() {
        const std::lock_guard lock(m_mutex);
        return m_running;
    }
    std::vector<FtpJob> jobs() {
        const std::lock_guard lock(m_mutex);
        return m_jobs;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    std::vector<FtpJob> m_jobs;
    bool m_held = false;
    bool m_running = false;
    bool m_ok = true;
};

/// The dialog as a user works it: dials `entry` (unless empty) and closes
/// the dialog once the dial has ended.
class PromptStandIn : public DialUpPrompt {
public:
    explicit PromptStandIn(FakeDialUp& dialUp) : m_dialUp(dialUp) {}

    QString entry = QStringLiteral("Mobilfunk");
    int asked = 0;
    int failuresShown = 0;

    void askToDial(std::function<void(const QString&)> done) override {
        ++asked;
        if (entry.isEmpty()) {
            done(QString()); // closed without dialling
            return;
        }
        QObject::connect(&m_dialUp, &DialUpService::dialFinished, &m_dialUp,
                         [done, this](const QString& dialled, bool, const QString&) {
                             QObject::disconnect(&m_dialUp, &DialUpService::dialFinished, nullptr, nullptr);
                             done(dialled);
                         });
        m_dialUp.dial(entry);
    }
    void showDialFailure() override { ++failuresShown; }

private:
    FakeDialUp& m_dialUp;
};

class StatusPageUploadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_page = m_dir.filePath(QStringLiteral("status.html"));
        QFile file(m_page);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<HTML>\r\n");
        m_settings.ftpHost = QStringLiteral("www.example.org");
        m_settings.ftpLogin = QStringLiteral("feuerwehr");
        m_settings.ftpPassword = QStringLiteral("Pw-4711");
        m_settings.htmlExport = 1;
        QObject::connect(&m_upload, &StatusPageUpload::finished, [this] { ++m_finished; });
    }

    QStringList messages() const {
        QStringList out;
        for (const QString& entry : m_log.entries()) {
            out << entry.mid(9);
        }
        return out;
    }

    /// Runs one upload of the page and waits for its end.
    void uploadAndWait(const MonitorSettings& settings) {
        const int before = m_finished;
        m_upload.uploadStatusPage(uploadRequestFrom(settings), m_page);
        ASSERT_TRUE(waitFor([&] { return m_finished > before; }));
    }

    QTemporaryDir m_dir;
    QString m_page;
    MonitorSettings m_settings;
    UploadLog m_log;
    FakeDialUp m_dialUp;
    TransferStandIn m_transfer;
    StatusPageUpload m_upload{m_log, &m_dialUp, nullptr, m_transfer.function()};
    PromptStandIn m_prompt{m_dialUp};
    int m_finished = 0;
};

TEST_F(StatusPageUploadTest, RefusalsComeInTheirOrderBeforeAnythingIsDialled) {
    m_upload.setDialUpPrompt(&m_prompt);
    MonitorSettings s = m_settings;
    s.connectionKind = 1;
    s.ftpHost.clear();
    uploadAndWait(s);
    s.ftpHost = QStringLiteral("host");
    s.ftpLogin.clear();
    m_upload.uploadStatusPage(uploadRequestFrom(s), m_dir.filePath(QStringLiteral("fehlt.html")));
    s.ftpLogin = QStringLiteral("login");
    m_upload.uploadStatusPage(uploadRequestFrom(s), m_dir.filePath(QStringLiteral("fehlt.html")));
    s.ftpHost = QStringLiteral("ftp://login:Pw-4711@host");
    uploadAndWait(s);

    EXPECT_EQ(messages(), QStringList({utf8(upload_text::kNoHost), utf8(upload_text::kNoLogin),
                                       utf8(upload_text::kNoFile),
                                       utf8(upload_text::kBadHost) + utf8(upload_text::kHostCredentials)}));
    EXPECT_TRUE(m_transfer.jobs().empty());
    EXPECT_TRUE(m_dialUp.calls.isEmpty());
    EXPECT_EQ(m_prompt.asked, 0);
    EXPECT_EQ(m_finished, 4);
}

TEST_F(StatusPageUploadTest, PermanentConnectionTouchesNoDialUp) {
    m_upload.setDialUpPrompt(&m_prompt);
    uploadAndWait(m_settings);
    ASSERT_EQ(m_transfer.jobs().size(), 1u);
    const FtpJob job = m_transfer.jobs().front();
    EXPECT_EQ(job.endpoint.host, QStringLiteral("www.example.org"));
    EXPECT_EQ(job.login, QStringLiteral("feuerwehr"));
    EXPECT_EQ(job.password, QStringLiteral("Pw-4711"));
    EXPECT_EQ(job.fileName, QStringLiteral("status.html"));
    EXPECT_EQ(job.content, QByteArray("<HTML>\r\n"));
    EXPECT_TRUE(m_dialUp.calls.isEmpty());
    EXPECT_EQ(messages(), QStringList{utf8(upload_text::kTransferred)});
}

TEST_F(StatusPageUploadTest, ConnectionUpAlreadyIsUsedAndLeftUp) {
    m_upload.setDialUpPrompt(&m_prompt);
    m_settings.connectionKind = 1;
    m_dialUp.connected = true;
    uploadAndWait(m_settings);
    EXPECT_EQ(m_transfer.jobs().size(), 1u);
    EXPECT_EQ(m_prompt.asked, 0);
    EXPECT_EQ(m_dialUp.calls, QStringList{QStringLiteral("isConnected")});
    EXPECT_TRUE(m_dialUp.connected);
}

TEST_F(StatusPageUploadTest, DialledConnectionIsHungUpOnlyAfterTheTransfer) {
    m_upload.setDialUpPrompt(&m_prompt);
    m_settings.connectionKind = 1;
    m_transfer.hold();
    m_upload.uploadStatusPage(uploadRequestFrom(m_settings), m_page);
    ASSERT_TRUE(waitFor([&] { return m_transfer.running(); }));
    EXPECT_EQ(m_prompt.asked, 1);
    EXPECT_EQ(m_dialUp.calls, QStringList({QStringLiteral("isConnected"), QStringLiteral("dial Mobilfunk"),
                                           QStringLiteral("isConnected")}));
    EXPECT_TRUE(m_upload.busy());

    m_transfer.release();
    ASSERT_TRUE(waitFor([&] { return m_finished == 1; }));
    EXPECT_EQ(m_dialUp.calls.last(), QStringLiteral("hangUp Mobilfunk"));
    EXPECT_FALSE(m_dialUp.connected);
    EXPECT_EQ(messages(), QStringList{utf8(upload_text::kTransferred)});
}

TEST_F(StatusPageUploadTest, FailedDialUploadsNothingAndSaysSo) {
    m_upload.setDialUpPrompt(&m_prompt);
    m_settings.connectionKind = 1;
    m_dialUp.dialSucceeds = false;
    uploadAndWait(m_settings);
    EXPECT_TRUE(m_transfer.jobs().empty());
    EXPECT_EQ(m_prompt.failuresShown, 1);
    EXPECT_EQ(messages(), QStringList{utf8(upload_text::kDialUpFailedLog)});
    // What was dialled is hung up even though it never came up.
    EXPECT_EQ(m_dialUp.calls.last(), QStringLiteral("hangUp Mobilfunk"));

    // Closing the dialog without dialling: the same message, nothing to hang up.
    m_dialUp.calls.clear();
    m_prompt.entry.clear();
    uploadAndWait(m_settings);
    EXPECT_EQ(m_prompt.failuresShown, 2);
    EXPECT_EQ(m_dialUp.calls, QStringList({QStringLiteral("isConnected"), QStringLiteral("isConnected")}));
    // Neither is retried by the minute timer without a new page.
    EXPECT_FALSE(m_upload.uploadOwed());
}

TEST_F(StatusPageUploadTest, WithoutAWindowNothingIsDialled) {
    m_settings.connectionKind = 1;
    uploadAndWait(m_settings);
    EXPECT_TRUE(m_transfer.jobs().empty());
    EXPECT_EQ(messages(), QStringList{utf8(upload_text::kNoDialUpHeadless)});
    EXPECT_EQ(m_dialUp.calls, QStringList{QStringLiteral("isConnected")});
}

TEST_F(StatusPageUploadTest, SkippedAndFailedUploadsAreOwedToTheNextMinute) {
    m_transfer.hold();
    m_upload.minuteDuty(m_settings, m_dir.path(), true);
    ASSERT_TRUE(waitFor([&] { return m_transfer.running(); }));
    m_upload.minuteDuty(m_settings, m_dir.path(), true);
    m_upload.uploadStatusPage(uploadRequestFrom(m_settings), m_page);
    EXPECT_EQ(messages(), QStringList{utf8(upload_text::kSkipped)});
    m_transfer.answer(false);
    m_transfer.release();
    ASSERT_TRUE(waitFor([&] { return m_finished == 1; }));
    EXPECT_TRUE(m_upload.uploadOwed());

    // No new page, but the server still lacks the last one: tried again.
    m_transfer.answer(true);
    m_upload.minuteDuty(m_settings, m_dir.path(), false);
    ASSERT_TRUE(waitFor([&] { return m_finished == 2; }));
    EXPECT_FALSE(m_upload.uploadOwed());
    m_upload.minuteDuty(m_settings, m_dir.path(), false);
    EXPECT_FALSE(m_upload.busy());

    // With the HTML export off, or without a host (the page stays on this
    // computer), the minute uploads nothing and says nothing.
    m_settings.ftpHost = QStringLiteral(" ");
    m_upload.minuteDuty(m_settings, m_dir.path(), true);
    EXPECT_FALSE(m_upload.busy());
    m_settings.ftpHost = QStringLiteral("www.example.org");
    m_settings.htmlExport = 0;
    m_upload.minuteDuty(m_settings, m_dir.path(), true);
    EXPECT_FALSE(m_upload.busy());
    EXPECT_EQ(m_transfer.jobs().size(), 2u);
    EXPECT_EQ(messages().size(), 3);
}

TEST(UploadLog, EntriesCarryTheTimeAndTheOldestLeave) {
    UploadLog log;
    QDateTime now(QDate(2026, 12, 7), QTime(15, 52, 42));
    log.setClock([&now] { return now; });
    QStringList seen;
    QObject::connect(&log, &UploadLog::entryAdded, [&seen](const QString& e) { seen << e; });
    log.add(utf8(upload_text::kTransferred));
    EXPECT_EQ(log.entries(), QStringList{QStringLiteral("15:52:42 Datei übertragen")});
    EXPECT_EQ(seen, log.entries());
    for (int i = 0; i < UploadLog::kMaxEntries + 5; ++i) {
        log.add(QString::number(i));
    }
    EXPECT_EQ(log.rowCount(), UploadLog::kMaxEntries);
    EXPECT_EQ(log.entries().last(), QStringLiteral("15:52:42 %1").arg(UploadLog::kMaxEntries + 4));
    EXPECT_EQ(log.data(log.index(0), Qt::DisplayRole).toString(), QStringLiteral("15:52:42 5"));
}

} // namespace
} // namespace tolvana
