// The upload against real servers on 127.0.0.1: a real FTP server with its
// own folder and account, a port where nothing listens and a server that
// accepts and never answers. What reaches the server is compared byte for
// byte; what the user reads is the upload list.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include "event_wait.h"
#include "export/ftp_upload.h"
#include "export/status_page_upload.h"
#include "export/upload_log.h"
#include "export/upload_texts.h"
#include "ftp_server.h"

namespace tolvana {
namespace {

using test::FtpServer;
using test::waitFor;

QString utf8(const char* text) { return QString::fromUtf8(text); }

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

/// A page with every byte value and CR LF lines, as the page writer makes them.
QByteArray pageBytes(int lines) {
    QByteArray bytes;
    for (int i = 0; i < lines; ++i) {
        bytes += "<TR><TD>Zeile " + QByteArray::number(i) + " \xC4\xD6\xDC\xDF\x80</TD></TR>\r\n";
    }
    for (int b = 0; b < 256; ++b) {
        bytes += static_cast<char>(b);
    }
    return bytes;
}

class FtpUploadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_unavailable = FtpServer::unavailableReason();
        if (s_unavailable.isEmpty()) {
            s_server = std::make_unique<FtpServer>();
        }
    }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override {
        if (!s_unavailable.isEmpty()) {
            GTEST_SKIP() << s_unavailable.toStdString();
        }
        ASSERT_TRUE(s_server->started()) << "pyftpdlib did not come up";
        ASSERT_TRUE(m_local.isValid());
        m_page = m_local.filePath(QStringLiteral("status.html"));
        // The server answers a wrong password after 3 s (as many servers
        // slow down guessing), within the connection phase.
        m_upload.setTimeouts(FtpTimeouts{6, 6, 6, 20});
    }

    UploadRequest request(const QString& folder = {}) const {
        return UploadRequest{FtpTarget{s_server->host(), QString::fromLatin1(FtpServer::kLogin),
                                       QString::fromLatin1(FtpServer::kPassword), folder},
                             0};
    }

    /// Starts an upload or test and waits for its result in the list.
    QString run(const std::function<void()>& start) {
        const qsizetype before = m_log.entries().size();
        bool done = false;
        const auto connection = QObject::connect(&m_upload, &StatusPageUpload::finished, [&done] { done = true; });
        start();
        EXPECT_TRUE(waitFor([&] { return done; }, 30000));
        QObject::disconnect(connection);
        const QStringList entries = m_log.entries();
        EXPECT_EQ(entries.size(), before + 1) << entries.join(u'\n').toStdString();
        return entries.isEmpty() ? QString() : entries.last().mid(9); // without "hh:mm:ss "
    }

    QString upload(const UploadRequest& r) {
        return run([&] { m_upload.uploadStatusPage(r, m_page); });
    }

    static inline QString s_unavailable;
    static inline std::unique_ptr<FtpServer> s_server;

    QTemporaryDir m_local;
    QString m_page;
    UploadLog m_log;
    StatusPageUpload m_upload{m_log, nullptr};
};

TEST_F(FtpUploadTest, PutsThePageIntoTheLoginFolderAndIntoNewFoldersByteForByte) {
    const QByteArray first = pageBytes(400);
    writeAll(m_page, first);
    EXPECT_EQ(upload(request()), utf8(upload_text::kTransferred));
    EXPECT_EQ(readAll(s_server->root() + "/status.html"), first);

    // A folder typed with backslashes, two levels that do not exist yet.
    EXPECT_EQ(upload(request(QStringLiteral("web\\neu/"))), utf8(upload_text::kTransferred));
    EXPECT_EQ(readAll(s_server->root() + "/web/neu/status.html"), first);

    // A shorter page replaces the longer one whole.
    const QByteArray second = pageBytes(3);
    writeAll(m_page, second);
    EXPECT_EQ(upload(request(QStringLiteral("web/neu"))), utf8(upload_text::kTransferred));
    EXPECT_EQ(readAll(s_server->root() + "/web/neu/status.html"), second);
    EXPECT_FALSE(m_upload.uploadOwed());
}

TEST_F(FtpUploadTest, WrongPasswordIsReportedAndNeverShown) {
    writeAll(m_page, pageBytes(5));
    UploadRequest r = request(QStringLiteral("falsch"));
    r.target.password = QStringLiteral("Falsches-Passwort-91");
    const QString message = upload(r);
    EXPECT_TRUE(message.startsWith(utf8(upload_text::kNotTransferred) + utf8(upload_text::kReasonLogin)))
        << message.toStdString();
    EXPECT_FALSE(message.contains(r.target.password));
    EXPECT_FALSE(QDir(s_server->root() + "/falsch").exists());
    // The server may be back with the right password in a minute.
    EXPECT_TRUE(m_upload.uploadOwed());
}

TEST_F(FtpUploadTest, ClosedPortAndPortOutOfRange) {
    writeAll(m_page, pageBytes(5));
    UploadRequest r = request();
    r.target.host = QStringLiteral("127.0.0.1:%1").arg(test::closedPort());
    const QString refused = upload(r);
    EXPECT_TRUE(refused.startsWith(utf8(upload_text::kNotTransferred) + utf8(upload_text::kReasonConnect)))
        << refused.toStdString();

    r.target.host = QStringLiteral("127.0.0.1:70000");
    EXPECT_EQ(upload(r), utf8(upload_text::kBadHost) + utf8(upload_text::kHostPort));
}

TEST_F(FtpUploadTest, SilentServerTimesOutWhileTheCallerGoesOn) {
    test::SilentServer silent;
    ASSERT_TRUE(silent.listening());
    writeAll(m_page, pageBytes(5));
    UploadRequest r = request();
    r.target.host = silent.host();
    m_upload.setTimeouts(FtpTimeouts{1, 2, 2, 5});

    bool done = false;
    QObject::connect(&m_upload, &StatusPageUpload::finished, [&done] { done = true; });
    m_upload.uploadStatusPage(r, m_page);
    // The call returned with the transfer still waiting for the greeting.
    EXPECT_TRUE(m_upload.busy());
    EXPECT_TRUE(m_log.entries().isEmpty());

    // A second upload meanwhile is skipped, and said so once.
    m_upload.uploadStatusPage(request(), m_page);
    m_upload.uploadStatusPage(request(), m_page);
    ASSERT_EQ(m_log.entries().size(), 1);
    EXPECT_EQ(m_log.entries().at(0).mid(9), utf8(upload_text::kSkipped));

    ASSERT_TRUE(waitFor([&] { return done; }, 30000));
    ASSERT_EQ(m_log.entries().size(), 2);
    const QString message = m_log.entries().at(1).mid(9);
    EXPECT_TRUE(message.startsWith(utf8(upload_text::kNotTransferred) + utf8(upload_text::kReasonTimeout)))
        << message.toStdString();
    EXPECT_FALSE(m_upload.busy());
    EXPECT_TRUE(m_upload.uploadOwed());
}

TEST_F(FtpUploadTest, DestroyingTheUploaderEndsASilentTransferAtOnce) {
    test::SilentServer silent;
    const auto endpoint = parseFtpHost(silent.host());
    ASSERT_TRUE(endpoint);
    FtpJob job;
    job.endpoint = *endpoint;
    job.login = QStringLiteral("x");
    job.content = "x";
    job.fileName = QStringLiteral("x.html");
    job.timeouts = FtpTimeouts{120, 120, 120, 300}; // only the abort can end it soon

    QElapsedTimer clock;
    {
        FtpUploader uploader;
        ASSERT_TRUE(uploader.start(job));
        EXPECT_FALSE(uploader.start(job)); // one at a time
        clock.start();
    }
    // Far below every timeout: the window closes without waiting for a dead server.
    EXPECT_LT(clock.elapsed(), 20000);
}

TEST_F(FtpUploadTest, TestChecksLoginAndFolderWithoutWriting) {
    ASSERT_TRUE(QDir(s_server->root()).mkpath(QStringLiteral("da")));
    EXPECT_EQ(run([&] { m_upload.testConnection(request(QStringLiteral("da"))); }), utf8(upload_text::kTestOk));
    EXPECT_EQ(run([&] { m_upload.testConnection(request()); }), utf8(upload_text::kTestOk));

    EXPECT_EQ(run([&] { m_upload.testConnection(request(QStringLiteral("fehlt/noch"))); }),
              utf8(upload_text::kTestNoFolder));
    EXPECT_FALSE(QDir(s_server->root() + "/fehlt").exists());

    UploadRequest wrong = request(QStringLiteral("da"));
    wrong.target.password = QStringLiteral("nicht-das-Passwort");
    const QString failed = run([&] { m_upload.testConnection(wrong); });
    EXPECT_TRUE(failed.startsWith(utf8(upload_text::kTestFailed) + utf8(upload_text::kReasonLogin)))
        << failed.toStdString();
    EXPECT_FALSE(failed.contains(wrong.target.password));
    EXPECT_TRUE(QDir(s_server->root() + "/da").isEmpty());
}

TEST(FtpUploadTls, UntrustedCertificateStillUploadsInClearAndSaysSo) {
    const QString unavailable = FtpServer::unavailableReason(FtpServer::Security::SelfSignedTls);
    if (!unavailable.isEmpty()) {
        GTEST_SKIP() << unavailable.toStdString();
    }
    FtpServer server(FtpServer::Security::SelfSignedTls);
    ASSERT_TRUE(server.started());
    const auto endpoint = parseFtpHost(server.host());
    ASSERT_TRUE(endpoint);
    FtpJob job;
    job.endpoint = *endpoint;
    job.login = QString::fromLatin1(FtpServer::kLogin);
    job.password = QString::fromLatin1(FtpServer::kPassword);
    job.fileName = QStringLiteral("status.html");
    job.content = pageBytes(20);
    const std::atomic<bool> abort{false};
    const FtpResult result = runFtpTransfer(job, abort);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.message, utf8(upload_text::kTransferred) + utf8(upload_text::kPlainNote));
    EXPECT_EQ(readAll(server.root() + "/status.html"), job.content);

    // Asked for by name, TLS is never given up.
    job.endpoint.scheme = QStringLiteral("ftps");
    const FtpResult strict = runFtpTransfer(job, abort);
    EXPECT_FALSE(strict.ok);
    EXPECT_TRUE(strict.message.startsWith(utf8(upload_text::kNotTransferred))) << strict.message.toStdString();
}

// --- the host field and the URL, no server needed -----------------------------

struct HostCase {
    const char* field;
    bool ok;
    const char* scheme;
    const char* host;
    int port;
};

class FtpHostTest : public ::testing::TestWithParam<HostCase> {};

TEST_P(FtpHostTest, ReadsTheHostField) {
    const HostCase& c = GetParam();
    QString reason;
    const auto endpoint = parseFtpHost(QString::fromUtf8(c.field), &reason);
    ASSERT_EQ(endpoint.has_value(), c.ok) << c.field << ": " << reason.toStdString();
    if (c.ok) {
        EXPECT_EQ(endpoint->scheme, QString::fromLatin1(c.scheme));
        EXPECT_EQ(endpoint->host, QString::fromLatin1(c.host));
        EXPECT_EQ(endpoint->port, c.port);
    } else {
        EXPECT_FALSE(reason.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fields, FtpHostTest,
    ::testing::Values(HostCase{"www.example.org", true, "ftp", "www.example.org", 0},
                      HostCase{"  ftp.example.org  ", true, "ftp", "ftp.example.org", 0},
                      HostCase{"host:2121", true, "ftp", "host", 2121},
                      HostCase{"FTP://host/", true, "ftp", "host", 0},
                      HostCase{"ftps://host:990", true, "ftps", "host", 990},
                      HostCase{"sftp://host", true, "sftp", "host", 0},
                      HostCase{"[::1]:2121", true, "ftp", "::1", 2121},
                      HostCase{"fe80::1", true, "ftp", "fe80::1", 0},
                      HostCase{"http://host", false, "", "", 0},
                      HostCase{"host:", false, "", "", 0},
                      HostCase{"host:0", false, "", "", 0},
                      HostCase{"host:21x", false, "", "", 0},
                      HostCase{"host/www", false, "", "", 0},
                      HostCase{"mein host", false, "", "", 0},
                      HostCase{"[::1", false, "", "", 0}));

TEST(FtpHost, CredentialsInTheHostFieldAreRefusedWithoutRepeatingThem) {
    QString reason;
    EXPECT_FALSE(parseFtpHost(QStringLiteral("ftp://user:Geheim123@host"), &reason));
    EXPECT_EQ(reason, QString::fromUtf8(upload_text::kHostCredentials));
    EXPECT_EQ(withoutCredentials(QStringLiteral("failed ftp://u:Geheim123@host/x: Geheim123 rejected"),
                                 QStringLiteral("Geheim123")),
              QStringLiteral("failed ftp://host/x: *** rejected"));
}

TEST(FtpUrl, FoldersFileNamesAndAddresses) {
    FtpJob job;
    job.endpoint = FtpEndpoint{QStringLiteral("ftp"), QStringLiteral("h"), 0};
    job.fileName = QStringLiteral("status.html");
    EXPECT_EQ(ftpUrl(job), QStringLiteral("ftp://h/status.html"));
    job.directory = QStringLiteral("Web Seiten/Übersicht");
    EXPECT_EQ(ftpUrl(job), QStringLiteral("ftp://h/Web%20Seiten/%C3%9Cbersicht/status.html"));
    job.directory = QStringLiteral("/var/www");
    EXPECT_EQ(ftpUrl(job), QStringLiteral("ftp://h/%2Fvar/www/status.html"));
    job.endpoint = FtpEndpoint{QStringLiteral("sftp"), QStringLiteral("::1"), 22};
    EXPECT_EQ(ftpUrl(job), QStringLiteral("sftp://[::1]:22/var/www/status.html"));
    job.directory = QStringLiteral("www");
    EXPECT_EQ(ftpUrl(job), QStringLiteral("sftp://[::1]:22/~/www/status.html"));
    job.action = FtpAction::Test;
    EXPECT_EQ(ftpUrl(job), QStringLiteral("sftp://[::1]:22/~/www/"));
}

} // namespace
} // namespace tolvana
