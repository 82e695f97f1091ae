// The program as the system meets it: started through the dynamic loader,
// and sent a SIGFPE from outside, idle and in the middle of a batch run.
#include "cpu/KestrionCPUID.h"
#include "platform/FloatingPoint.h"
#include "platform/TextFile.h"
#include "sysinfo/WindowTexts.h"

#include "ProgramRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char* const ProgramPath = ARCCOS_BENCH_PATH;
const char* const DynamicLoader = "/lib64/ld-linux-x86-64.so.2";
constexpr int RunTimeoutMs = 60000;

// The process's caught signals, from the kernel's account of it.
bool CatchesSignal(pid_t pid, int signal)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

// Whether the process has made its exec: /proc/PID/exe names the program.
bool RunsTheProgram(pid_t pid)
{
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    return !error && std::filesystem::equivalent(exe, ProgramPath, error) && !error;
}

// The state letter of /proc/PID/stat (R running, S sleeping, ...).
char ProcessState(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name in brackets may hold anything; the state follows it.
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : '?';
}

// A child of this process, started by hand so that its end can be read
// exactly (killed by which signal) and its stderr lands in a file.
class TChild {
public:
    TChild(const QString& folder, const QStringList& arguments) : stderrPath_(folder + QStringLiteral("/stderr"))
    {
        std::vector<std::string> args{ProgramPath};
        for (const QString& a : arguments)
            args.push_back(a.toStdString());
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
                entry.rfind("QT_QPA_PLATFORM=", 0) != 0)
                env.push_back(entry);
        }
        env.push_back("QT_QPA_PLATFORM=offscreen");
        std::vector<char*> argv, envp;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string dir = folder.toStdString();
        const std::string errors = stderrPath_.toStdString();

        pid_ = fork();
        if (pid_ == 0) {
            // Only what is safe between fork and exec.
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0 || dup2(fd, 2) < 0 || chdir(dir.c_str()) != 0)
                _exit(97);
            execve(argv[0], argv.data(), envp.data());
            _exit(98);
        }
    }
    ~TChild()
    {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    pid_t Pid() const { return pid_; }

    // Whether it is still running; reaps it once it has ended.
    bool Running()
    {
        if (!ended_ && waitpid(pid_, &status_, WNOHANG) == pid_)
            ended_ = true;
        return !ended_;
    }

    // Waits up to the time-out; false when it is still running then.
    bool WaitForEnd(int timeoutMs)
    {
        for (int waited = 0; Running(); waited += 20) {
            if (waited >= timeoutMs)
                return false;
            QTest::qSleep(20);
        }
        return true;
    }

    int Status() const { return status_; }
    QByteArray Errors() const
    {
        QFile file(stderrPath_);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QString stderrPath_;
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
};

}  // namespace

class ProgramProcessTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void startedThroughTheDynamicLoader();
    void outsideFloatingPointSignalEndsTheProgram_data();
    void outsideFloatingPointSignalEndsTheProgram();

private:
    TLogFileNames names_;
};

void ProgramProcessTest::initTestCase()
{
    QVERIFY2(QFile::exists(QString::fromLatin1(ProgramPath)), ProgramPath);
    InitializeKestrionCPUID();
    names_ = MakeLogFileNames(ARCCOS_VERSION_TEXT, MakeTargetSuffix());
}

void ProgramProcessTest::startedThroughTheDynamicLoader()
{
    if (!QFile::exists(QString::fromLatin1(DynamicLoader)))
        QSKIP("no dynamic loader at /lib64/ld-linux-x86-64.so.2");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess process;
    // The loader is the process's file; the program is only its argument.
    programrun::Prepare(process, QString::fromLatin1(DynamicLoader), dir.path(),
                        {QString::fromLatin1(ProgramPath), QStringLiteral("/V")},
                        {QStringLiteral("QT_QPA_PLATFORM=offscreen")});
    process.start();
    QVERIFY(process.waitForFinished(RunTimeoutMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);

    // The version is the program's: the log carries it in its name.
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    QCOMPARE(files, QStringList{QString::fromStdString(names_.ValidationFileName)});
    const platform::TStringList lines =
        platform::LoadLines(dir.filePath(QString::fromStdString(names_.ValidationFileName)).toStdString());
    QVERIFY(lines.size() > 2);
    // And the header names the program, not the loader.
    const QString header = QString::fromStdString(lines[0]);
    QVERIFY2(header.contains(QStringLiteral("] Running \"arccos-bench\" validation version " ARCCOS_VERSION_TEXT " ")),
             qPrintable(header));

    // --version reads the same note.
    process.setArguments({QString::fromLatin1(ProgramPath), QStringLiteral("--version")});
    process.start();
    QVERIFY(process.waitForFinished(RunTimeoutMs));
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(process.readAllStandardOutput(), QByteArray("arccos-bench " ARCCOS_PROJECT_VERSION "\n"));
}

void ProgramProcessTest::outsideFloatingPointSignalEndsTheProgram_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Milliseconds after the handler is in place; -1: once the window waits
    // for input.
    QTest::addColumn<int>("delayMs");
    // A name, not a switch: the window opens and waits.
    QTest::newRow("idle window") << QStringList{QStringLiteral("notes.txt")} << -1;
    QTest::newRow("early in /V") << QStringList{QStringLiteral("/V")} << 0;
    QTest::newRow("later in /V") << QStringList{QStringLiteral("/V")} << 20;
}

void ProgramProcessTest::outsideFloatingPointSignalEndsTheProgram()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, delayMs);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TChild child(dir.path(), arguments);
    QVERIFY(child.Pid() > 0);
    // Only once its handler is in place does the signal test anything, and
    // only the program's: between fork and exec the child still catches
    // SIGFPE with this test's own handler.
    for (int waited = 0; !RunsTheProgram(child.Pid()) || !CatchesSignal(child.Pid(), SIGFPE); waited += 10) {
        QVERIFY2(child.Running(), "ended before it installed its handler");
        QVERIFY2(waited < RunTimeoutMs, "no SIGFPE handler");
        QTest::qSleep(10);
    }
    if (delayMs >= 0) {
        QTest::qSleep(delayMs);
    } else {
        // Asleep at every look for a fifth of a second: waiting in its event loop.
        for (int waited = 0, asleep = 0; asleep < 20; waited += 10) {
            asleep = ProcessState(child.Pid()) == 'S' ? asleep + 1 : 0;
            QVERIFY2(child.Running(), "ended before it was idle");
            QVERIFY2(waited < RunTimeoutMs, "never idle");
            QTest::qSleep(10);
        }
    }
    QVERIFY2(child.Running(), "ended before the signal was sent");
    QCOMPARE(kill(child.Pid(), SIGFPE), 0);

    QVERIFY2(child.WaitForEnd(RunTimeoutMs), "still running after the signal");
    QVERIFY2(WIFSIGNALED(child.Status()),
             qPrintable(QStringLiteral("exit status %1").arg(WEXITSTATUS(child.Status()))));
    QCOMPARE(WTERMSIG(child.Status()), SIGFPE);
    const QByteArray errors = child.Errors();
    QVERIFY2(!errors.contains("floating point") && !errors.contains("terminate"), errors.constData());
    // A run cut short writes no log.
    QVERIFY(!QFile::exists(dir.filePath(QString::fromStdString(names_.ValidationFileName))));
}

int main(int argc, char** argv)
{
    platform::InitFloatingPoint();
    QCoreApplication application(argc, argv);
    ProgramProcessTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ProgramProcessTest.moc"
