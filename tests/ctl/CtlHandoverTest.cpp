// korvelinctl while a window runs: the built program hands its command over the instance socket
// to a window in this process (offscreen, on the virtual keyboard), which makes the change on its
// own core. Checked: the exit status and output, the store, what the window's keyboard took and
// what the window's pages show afterwards; the requests the window refuses.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "Catalogue/KeyCode.h"
#include "Core/KeyboardCore.h"
#include "DownloadNames.h"
#include "Helper/HIDDeviceSource.h"
#include "InstanceSocket.h"
#include "Language/LanguageText.h"
#include "Protocol/SlotTables.h"
#include "SingleInstance.h"
#include "StartedProgram.h"
#include "View/KeyboardVIew/DataSource/PageListTable.h"
#include "View/KeyboardVIew/KeyboardViewConfig.h"
#include "View/KeyboardVIew/KeyboardViewController.h"
#include "View/KeyboardVIew/KeyboardViewKeyFunc.h"
#include "View/KeyboardVIew/KeyboardViewLight.h"
#include "View/KeyboardVIew/KeyboardViewMacro.h"
#include "View/KeyboardVIew/KeyboardViewUserLight.h"
#include "View/KeyboardVIew/control/AlertSheet.h"
#include "View/KeyboardVIew/control/KeyColorView.h"
#include "View/KeyboardVIew/control/KeyboardUserLightView.h"
#include "View/KeyboardVIew/control/KeyboardView.h"
#include "View/MainView/HandedCommands.h"
#include "View/MainView/MainWindowController.h"
#include "VirtualConfigKeyboard.h"
#include "VirtualKeyboardSource.h"
#include "ctl/CtlHandover.h"

namespace {

using startup_test::Finished;

// Upper bound for every wait on the window, the ctl process or the socket, so a hung step fails
// instead of blocking the run.
constexpr int kWaitMs = 60000;
// Exit statuses of the ctl process, which the handed answer carries back; each refusal below is
// checked against one of them.
constexpr int kDone = 0;
constexpr int kUnreachable = 1;
constexpr int kUsage = 2;
constexpr int kNotFound = 3;
// Effect id the check expects for the effect named "breath" on the command line.
constexpr std::int64_t kBreath = 7;
// Text id whose language text the window answers with while it is busy.
constexpr int kTextWindowBusy = 901;

// Precondition: keyName must be in the name map, because find's result is used without a check.
std::int64_t codeOf(const char* keyName) {
    return KB_108K_SuperKeyNameMap().find(keyName)->second.key_code;
}

// Slot of the key in the downloaded key and colour tables; .at throws for an unknown code.
int slotOf(const char* keyName) { return KB_108K_SuperKeyCodeMap().at(codeOf(keyName)).key_index; }

// Position of the key in a page's keyboard picture, used to reach its key view.
int layoutOf(const char* keyName) { return KB_108K_SuperKeyCodeMap().at(codeOf(keyName)).layout_index; }

// Devices of a system without the keyboard: none, until stopped.
class NoKeyboardSource final : public HIDDeviceSource {
public:
    // Blocks the source's thread until stop(). The predicate also covers a stop() that comes
    // before run() begins, and any spurious wakeup.
    void run(const std::vector<HIDMonitorData>&, const Callbacks&) override {
        std::unique_lock lock(mutex_);
        stopped_.wait(lock, [this] { return stop_; });
    }
    // Sets the flag under the lock before notifying, so the waiting run() cannot miss it.
    void stop() override {
        const std::lock_guard lock(mutex_);
        stop_ = true;
        stopped_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stop_ = false;
};

class WindowHandover : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ::setenv("XDG_DATA_HOME", dir_.filePath("data").toLocal8Bit().constData(), 1);
        ::setenv("KORVELIN_INSTANCE_SOCKET", dir_.filePath("instance").toLocal8Bit().constData(), 1);
        // setenv affects this process, so the window's data and its instance socket land in the
        // temporary folder. env_ gives the ctl process the same folder and socket, with a UTF-8
        // locale.
        env_ = startup_test::environmentIn(dir_);
        env_.insert("KORVELIN_INSTANCE_SOCKET", dir_.filePath("instance"));
        env_.insert("LC_ALL", "en_US.UTF-8");

        keyboard_ = std::make_shared<vkb::VirtualConfigKeyboard>();
        // withoutKeyboard() is virtual and is called from SetUp, after construction, so a derived
        // fixture's override takes effect.
        const bool connected = !withoutKeyboard();
        std::unique_ptr<HIDDeviceSource> source;
        if (connected) source = std::make_unique<vkb::VirtualKeyboardSource>(keyboard_);
        else source = std::make_unique<NoKeyboardSource>();
        // The source decides whether the window sees the virtual keyboard or no device at all.
        window_ = std::make_unique<MainWindowController>(std::move(source), &center_);
        window_->show();
        controller().buildPages();
        if (connected) {
            // Only with a keyboard is there an initialisation to wait for and downloads to settle.
            ASSERT_TRUE(QTest::qWaitFor([this] { return controller().initFinish; }, kWaitMs));
            settle();
        }

        // The socket is claimed only after the window is ready, and claim must return First for
        // this window to serve it.
        instance_ = std::make_unique<SingleInstance>(instancesocket::path(true), "korvelin");
        ASSERT_EQ(instance_->claim(true), SingleInstance::Claim::First);
        commands_ = std::make_unique<HandedCommands>(controller());
        // Each message is passed to HandedCommands with a callback that answers on the same
        // connection id. commands_ is the context object, so the connection ends when it is
        // destroyed.
        QObject::connect(instance_.get(), &SingleInstance::messageReceived, commands_.get(),
                         [this](quint64 id, const QByteArray& message) {
                             commands_->take(message, [this, id](const QByteArray& answer) {
                                 instance_->answer(id, answer);
                             });
                         });
    }

    void TearDown() override {
        // Torn down in this order because the command handler refers to the window's controller
        // and to instance_. It goes first, the window goes last, and the variables are removed
        // after that.
        commands_.reset();
        instance_.reset();
        window_.reset();
        ::unsetenv("KORVELIN_INSTANCE_SOCKET");
        ::unsetenv("XDG_DATA_HOME");
    }

    // A window whose keyboard is not plugged in: it has no store open.
    virtual bool withoutKeyboard() const { return false; }

    KeyboardViewController& controller() { return *window_->keyboardViewController(); }
    korvelin::KeyboardCore& core() { return controller().core(); }

    // Waits, running the event loop, until the controller reports its downloads done; settled
    // lives on the stack and is read only inside the wait.
    void settle() {
        bool settled = false;
        controller().afterDownloads([&] { settled = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return settled; }, kWaitMs));
    }

    // Runs the built korvelinctl to its end while this window serves the socket.
    Finished ctl(QStringList arguments) {
        // Every run uses the virtual keyboard option, so callers pass only the command.
        arguments << "--virtual-keyboard";
        QProcess process;
        process.setProcessEnvironment(env_);
        process.start(QStringLiteral(KORVELINCTL_BINARY), arguments);
        Finished finished;
        // A process still running at the deadline, or one that ends by a crash, is killed and
        // reported by its error text alone.
        if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, kWaitMs) ||
            process.exitStatus() != QProcess::NormalExit) {
            process.kill();
            process.waitForFinished();
            finished.err = "did not end normally";
            return finished;
        }
        // Output is read only after the process has ended, so it holds everything the process
        // wrote.
        finished.status = process.exitCode();
        finished.out = QString::fromUtf8(process.readAllStandardOutput());
        finished.err = QString::fromUtf8(process.readAllStandardError());
        return finished;
    }

    // The downloads the keyboard took since `from` were taken.
    std::vector<std::string> downloadsSince(std::size_t from) const {
        // Precondition: from is not past the current count; the names come in the order the
        // keyboard took them.
        const std::vector<std::string> all = testsupport::downloadsOf(*keyboard_);
        return {all.begin() + static_cast<std::ptrdiff_t>(from), all.end()};
    }

    // Sends `bytes` on a connection of its own to the window's socket and returns all it got
    // back until the window closed the connection.
    QByteArray exchange(const QByteArray& bytes) {
        // Talks to the socket directly, without the ctl program, so that framing the program would
        // never send can be tried.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(instance_->path());
        std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
        EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE in the test. The socket is then
        // made non-blocking, so the wait can poll between event loop turns while the window, in
        // this same thread, writes its answer.
        EXPECT_EQ(::send(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()), MSG_NOSIGNAL),
                  bytes.size());
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
        QByteArray received;
        bool closed = false;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                char buffer[4096];
                for (;;) {
                    // Reads until nothing is left. n == 0 means the window closed the connection,
                    // and an error other than EAGAIN or EWOULDBLOCK counts as closed too; EAGAIN
                    // returns false, so the wait keeps polling.
                    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                    if (n > 0) {
                        received.append(buffer, n);
                        continue;
                    }
                    closed = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
                    return closed;
                }
            },
            kWaitMs));
        ::close(fd);
        return received;
    }

    // Declared first, so it is destroyed last, after everything that wrote into it.
    QTemporaryDir dir_;
    QProcessEnvironment env_;
    // Given to the window by address, so it is declared before window_ and outlives it.
    NotificationCenter center_;
    std::shared_ptr<vkb::VirtualConfigKeyboard> keyboard_;
    std::unique_ptr<MainWindowController> window_;
    std::unique_ptr<SingleInstance> instance_;
    std::unique_ptr<HandedCommands> commands_;
};

// ---- Each changing command: the window's store, keyboard and pages follow ----

struct WindowCase {
    // Used as the test name suffix, so it must hold only letters and digits.
    const char* name;
    // Prepares the window's store through its core (a second profile, a key already set).
    std::function<void(korvelin::KeyboardCore&)> prepare;
    // The command as passed to the ctl process, without the virtual keyboard option.
    QStringList arguments;
    // Names of the downloads the keyboard must take for the command, in order.
    std::vector<std::string> downloads;
    // Checks the store, the keyboard's decoded memory and the window's pages.
    std::function<void(KeyboardViewController&, const vkb::KeyboardMemory&)> check;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.name; }

const std::vector<WindowCase>& windowCases() {
    using korvelin::KeyLayer;
    // Built once, on the first call; the tests refer to elements of this static vector.
    static const std::vector<WindowCase> cases{
        {"EffectMarkedOnTheLightingPage",
         nullptr,
         {"light", "effect", "breath", "--colour", "102030", "--brightness", "9"},
         {"lighting"},
         [](KeyboardViewController& window, const vkb::KeyboardMemory& memory) {
             // The colour "102030" is read as red 0x10, green 0x20 and blue 0x30, which the check
             // compares against the keyboard's decoded light mode.
             EXPECT_EQ(window.core().lighting().selectedEffect(), kBreath);
             ASSERT_TRUE(memory.lightMode);
             EXPECT_EQ(memory.lightMode->mode, kBreath);
             EXPECT_EQ(std::tie(memory.lightMode->red, memory.lightMode->green, memory.lightMode->blue),
                       std::make_tuple(0x10, 0x20, 0x30));
             KeyboardViewLight& page = window.lightPage();
             // The lighting page's selected row must be the breath effect, showing the page
             // followed a change made outside it.
             const int row = page.light_mode_table->selectedRow();
             ASSERT_GE(row, 0);
             EXPECT_EQ(page.light_mode_datas[row].value("mode").toLongLong(), kBreath);
         }},
        {"KeySetShownOnTheKeyPage",
         nullptr,
         {"key", "set", "a", "b"},
         {"keys top"},
         [](KeyboardViewController& window, const vkb::KeyboardMemory& memory) {
             // The change is stored on profile 1's top layer as sending b's code, and the
             // keyboard's top table (index 0) holds the same at a's slot.
             const auto stored = window.core().keys().assignment(1, KeyLayer::top, codeOf("a"));
             ASSERT_TRUE(stored);
             EXPECT_EQ(stored->value, codeOf("b"));
             ASSERT_TRUE(memory.keyTable[0]);
             const vkb::KeySlotMeaning& slot =
                 (*memory.keyTable[0])[static_cast<std::size_t>(slotOf("a"))];
             EXPECT_EQ(slot.kind, protocol::kSlotKeyboard);
             EXPECT_EQ(slot.usage, codeOf("b"));
             // The key page's picture marks key a as changed and shows the stored text for it.
             KeyboardView& picture = *window.keyPage().customkey_keyboardctrl;
             EXPECT_TRUE(picture.keyView(layoutOf("a"))->isMacro());
             EXPECT_EQ(picture.keyMacro(layoutOf("a")).toStdString(), stored->text);
         }},
        {"KeyResetShownOnTheKeyPage",
         [](korvelin::KeyboardCore& core) {
             // Key a is first set to send b, so the reset has something to clear.
             auto assignment = korvelin::KeyAssignment::defaultFor(codeOf("a"), KeyLayer::top);
             assignment.kind = MacroType::keyboardFunction;
             assignment.value = codeOf("b");
             ASSERT_EQ(core.keys().assign(1, assignment), korvelin::EditResult::done);
         },
         {"key", "reset", "a"},
         {"keys top"},
         [](KeyboardViewController& window, const vkb::KeyboardMemory& memory) {
             // After the reset no assignment is stored, the keyboard slot is empty and the picture
             // no longer marks the key.
             EXPECT_FALSE(window.core().keys().assignment(1, KeyLayer::top, codeOf("a")));
             ASSERT_TRUE(memory.keyTable[0]);
             EXPECT_EQ((*memory.keyTable[0])[static_cast<std::size_t>(slotOf("a"))].kind,
                       protocol::kSlotEmpty);
             EXPECT_FALSE(window.keyPage().customkey_keyboardctrl->keyView(layoutOf("a"))->isMacro());
         }},
        {"ProfileSelectedInTheProfileList",
         [](korvelin::KeyboardCore& core) {
             // A second profile must exist for "select 2" to succeed.
             ASSERT_EQ(core.profiles().add("Second").result, korvelin::EditResult::done);
         },
         {"profile", "select", "2"},
         {"keys top", "lighting"},
         [](KeyboardViewController& window, const vkb::KeyboardMemory& memory) {
             // The stored selection and the current profile both move to 2, and the top key table
             // and the lighting are sent for it.
             EXPECT_EQ(window.core().profiles().storedSelection(), 2);
             EXPECT_EQ(window.core().currentProfile(), 2);
             EXPECT_TRUE(memory.keyTable[0]);
             KeyboardViewKeyFunc& page = window.keyPage();
             ASSERT_EQ(page.customkey_profilelist_datas.size(), 2);
             // The key page's profile list shows both profiles, with the second selected.
             EXPECT_EQ(page.profileIdAt(page.customkey_keyprofile->selectedRow()), 2);
         }},
        {"GameModeTickedOnTheSettingsPage",
         nullptr,
         {"gamemode", "on"},
         {"system"},
         [](KeyboardViewController& window, const vkb::KeyboardMemory& memory) {
             EXPECT_TRUE(window.core().system().gameMode().gameMode);
             ASSERT_TRUE(memory.systemSettings);
             EXPECT_TRUE(memory.systemSettings->gameMode);
             // The settings page's game mode box is checked after a change made outside the page.
             EXPECT_TRUE(window.configPage().config_btn_disable_gamemode->isChecked());
         }},
        {"SchemeApplied",
         [](korvelin::KeyboardCore& core) {
             const auto added = core.schemes().add("Night");
             ASSERT_EQ(added.result, korvelin::EditResult::done);
             const korvelin::KeyColour red{codeOf("a"), {255, 0, 0}};
             // The scheme is added with one red key before the command; "apply night" finds it by
             // a name in another case.
             ASSERT_EQ(core.schemes().apply(added.id, std::span(&red, 1)), korvelin::EditResult::done);
         },
         {"scheme", "apply", "night"},
         {"colours", "user lighting"},
         [](KeyboardViewController& window, const vkb::KeyboardMemory& memory) {
             EXPECT_NE(window.core().schemes().lastChosen(), korvelin::KeyboardCore::kActiveLightEffect);
             ASSERT_TRUE(memory.keyColours);
             // The colour table is read at a's key slot, where red is packed as 0xFF0000.
             EXPECT_EQ((*memory.keyColours)[static_cast<std::size_t>(slotOf("a"))], 0xFF0000u);
             // The user lighting page lists the scheme added beside the window, selected, with
             // its colours on the picture.
             KeyboardViewUserLight& page = window.userLightPage();
             const int row = page.userlight_table->selectedRow();
             ASSERT_GE(row, 0);
             ASSERT_LT(row, page.userlight_datas.size());
             EXPECT_EQ(page.userlight_datas[row].value("name").toString(), QStringLiteral("Night"));
             EXPECT_EQ(page.userlight_keyboardctrl->keyColorView(layoutOf("a"))->backgroundColor(),
                       QColor(255, 0, 0));
         }},
    };
    return cases;
}

// Combines the window fixture with the case parameter.
class WindowCommandTest : public WindowHandover, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(WindowCommandTest, TheWindowMakesTheChangeAndShowsIt) {
    const WindowCase& c = GetParam();
    // Prepared changes are settled before counting, so their downloads are not counted as the
    // command's.
    if (c.prepare) {
        c.prepare(core());
        settle();
    }
    const std::size_t before = testsupport::downloadsOf(*keyboard_).size();
    const Finished run = ctl(c.arguments);
    // The status must be success, with nothing on stderr; the error text is printed if not.
    ASSERT_EQ(run.status, kDone) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    // The answer came after the downloads: nothing of the command is left to send.
    EXPECT_EQ(downloadsSince(before), c.downloads);
    // Any problem the virtual keyboard noticed in what it was sent fails the case.
    EXPECT_TRUE(keyboard_->problems().empty()) << ::testing::PrintToString(keyboard_->problems());
    c.check(controller(), keyboard_->memory());
    // No handed command is still running once the ctl process has exited.
    EXPECT_EQ(commands_->running(), 0);
}

// Each case gets its own test, named after WindowCase::name.
INSTANTIATE_TEST_SUITE_P(Commands, WindowCommandTest, ::testing::ValuesIn(windowCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Reading commands and files ----

TEST_F(WindowHandover, ReadingCommandsAnswerWithTheWindowsState) {
    // The effect and the macro are set through the core first, so the answers show the window's
    // state rather than a fresh store's.
    ASSERT_EQ(core().lighting().selectEffect(kBreath, korvelin::ChosenBy::user),
              korvelin::EditResult::done);
    ASSERT_EQ(core().macros().add("Greeting").result, korvelin::EditResult::done);
    settle();
    const Finished status = ctl({"status", "--json"});
    ASSERT_EQ(status.status, kDone) << status.err.toStdString();
    // The status is parsed as JSON; at() throws if a field is missing.
    const nlohmann::json parsed = nlohmann::json::parse(status.out.toStdString());
    EXPECT_EQ(parsed.at("keyboard"), true);
    EXPECT_EQ(parsed.at("effect").at("mode"), kBreath);
    EXPECT_EQ(parsed.at("profile").at("id"), 1);

    const Finished profiles = ctl({"profile", "list"});
    EXPECT_EQ(profiles.status, kDone);
    // The profile list has one tab-separated line per profile, id first, and the current profile's
    // line ends in "current".
    EXPECT_TRUE(profiles.out.startsWith("1\t")) << profiles.out.toStdString();
    EXPECT_TRUE(profiles.out.endsWith("\tcurrent\n")) << profiles.out.toStdString();
    const Finished macros = ctl({"macro", "list"});
    EXPECT_TRUE(macros.out.endsWith("\tGreeting\n")) << macros.out.toStdString();
    EXPECT_EQ(ctl({"scheme", "list"}).status, kDone);
}

TEST_F(WindowHandover, ExportAndImportNameFilesAsTheShellDoes) {
    // A relative name means the command's working folder, not the window's.
    env_.insert("PWD", dir_.path());
    // The process is started here rather than through ctl(), so its working folder and PWD can be
    // set.
    QProcess process;
    process.setProcessEnvironment(env_);
    process.setWorkingDirectory(dir_.path());
    process.start(QStringLiteral(KORVELINCTL_BINARY),
                  {"profile", "export", "1", "first.korvelin.json", "--virtual-keyboard"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, kWaitMs));
    ASSERT_EQ(process.exitCode(), kDone) << process.readAllStandardError().toStdString();
    const QString file = dir_.filePath("first.korvelin.json");
    ASSERT_TRUE(QFile::exists(file));

    // The import adds a second profile, named with "(2)" after the exported name, and prints its
    // id and name.
    const Finished imported = ctl({"profile", "import", file});
    ASSERT_EQ(imported.status, kDone) << imported.err.toStdString();
    EXPECT_EQ(imported.out.toStdString(), "2\tConfiguration File 1 (2)\n");
    ASSERT_EQ(core().profiles().list().size(), 2u);
    // The profile list shows it; the current profile stays marked.
    KeyboardViewKeyFunc& page = controller().keyPage();
    ASSERT_EQ(page.customkey_profilelist_datas.size(), 2);
    // The key page lists the imported profile while its selection stays on profile 1.
    EXPECT_EQ(page.profileIdAt(page.customkey_keyprofile->selectedRow()), 1);
}

// ---- What the window refuses ----

TEST_F(WindowHandover, RefusalsKeepTheirStatusAndChangeNothing) {
    struct Refusal {
        QStringList arguments;
        int status;
    };
    // Unknown names answer kNotFound and bad arguments kUsage; each refusal must also print the
    // ctl program's prefix.
    const Refusal refusals[] = {
        {{"light", "effect", "Nope"}, kNotFound},
        {{"profile", "select", "9"}, kNotFound},
        {{"key", "set", "nokey", "b"}, kNotFound},
        {{"gamemode", "maybe"}, kUsage},
        {{"light", "effect", "Static", "--brightness", "16"}, kUsage},
    };
    // The download count and effect taken before the loop let the final checks show that no
    // refusal changed or sent anything.
    const std::size_t before = testsupport::downloadsOf(*keyboard_).size();
    const std::int64_t effect = core().lighting().selectedEffect();
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.arguments.join(' ').toStdString());
        const Finished run = ctl(refusal.arguments);
        EXPECT_EQ(run.status, refusal.status) << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith("korvelinctl: ")) << run.err.toStdString();
    }
    EXPECT_TRUE(downloadsSince(before).empty());
    EXPECT_EQ(core().lighting().selectedEffect(), effect);
    EXPECT_EQ(core().profiles().storedSelection(), 1);
}

TEST_F(WindowHandover, AnOpenQuestionOrARecordingRefusesTheChange) {
    struct Busy {
        const char* name;
        std::function<void()> start;
        std::function<void()> end;
    };
    ASSERT_EQ(core().macros().add("Greeting").result, korvelin::EditResult::done);
    controller().initMacroList();
    // Each busy state has a start that opens it and an end that closes it; while it is open, a
    // changing command must be refused.
    const Busy states[] = {
        {"question",
         [this] {
             // Opening a warning sheet on the key page counts as an open question.
             controller().keyPage().showWarningAlert(111, 112);
             ASSERT_NE(window_->findChild<AlertSheet*>(AlertSheet::kObjectName), nullptr);
         },
         [this] { window_->findChild<AlertSheet*>(AlertSheet::kObjectName)->close(); }},
        {"recording",
         [this] {
             controller().macroPage().record_button->click();
             ASSERT_TRUE(controller().macroPage().recording());
         },
         [this] { controller().macroPage().record_button->click(); }},
    };
    for (const Busy& busy : states) {
        SCOPED_TRACE(busy.name);
        busy.start();
        settle();
        const std::size_t before = testsupport::downloadsOf(*keyboard_).size();
        const Finished run = ctl({"gamemode", "on"});
        // The busy window answers kUnreachable with its busy text, while game mode stays off and
        // nothing is sent.
        EXPECT_EQ(run.status, kUnreachable);
        EXPECT_EQ(run.err.toStdString(), "korvelinctl: " + languageText(kTextWindowBusy) + "\n");
        EXPECT_FALSE(core().system().gameMode().gameMode);
        EXPECT_TRUE(downloadsSince(before).empty());
        busy.end();
        // Runs pending deferred deletions, so a closed sheet is gone before the next state and
        // findChild cannot meet it again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Once it is over, the window takes the change.
    EXPECT_EQ(ctl({"gamemode", "on"}).status, kDone);
    // With both states ended, the same command succeeds.
    EXPECT_TRUE(core().system().gameMode().gameMode);
}

TEST_F(WindowHandover, MalformedRequestsGetAClearAnswerAndTheWindowGoesOn) {
    // Framed right, but not a command: a usage answer.
    const QByteArray junk = "hello";
    // A message is framed as "message", the payload length and a newline, then the payload; the
    // answer's first line is skipped before decoding.
    const QByteArray answered = exchange("message " + QByteArray::number(junk.size()) + "\n" + junk);
    const qsizetype newline = answered.indexOf('\n');
    ASSERT_GT(newline, 0) << answered.toStdString();
    const auto answer = ctl::decodeAnswer(answered.mid(newline + 1).toStdString());
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, kUsage);
    EXPECT_NE(answer->err.find("not a korvelinctl command"), std::string::npos) << answer->err;

    // Another version, an unknown command: refused by name.
    const std::string otherVersion = "19:korvelinctl-request,1:7,8:gamemode,2:on,";
    // The same framing carries a request whose version field is 7, and the answer names the
    // version mismatch.
    const QByteArray versioned =
        exchange("message " + QByteArray::number(otherVersion.size()) + "\n" + otherVersion.c_str());
    EXPECT_TRUE(versioned.contains("another version")) << versioned.toStdString();
    const std::string unknown = ctl::encodeRequest({"bogus"});
    const QByteArray refused =
        exchange("message " + QByteArray::number(unknown.size()) + "\n" + unknown.c_str());
    EXPECT_TRUE(refused.contains("unknown command")) << refused.toStdString();

    // Larger than a message may be, or more than announced: closed unanswered.
    EXPECT_TRUE(exchange("message 99999999\n").isEmpty());
    // An announced length that is too large, or a payload longer than announced, gets no answer at
    // all, and game mode stays off.
    EXPECT_TRUE(exchange("message 2\nabc").isEmpty());
    EXPECT_FALSE(core().system().gameMode().gameMode);

    // The window still takes commands.
    const Finished run = ctl({"gamemode", "on"});
    // The window still serves a well-formed command afterwards.
    EXPECT_EQ(run.status, kDone) << run.err.toStdString();
    EXPECT_TRUE(core().system().gameMode().gameMode);
}

// ---- A window without its keyboard ----

class WindowWithoutKeyboard : public WindowHandover {
protected:
    // The window gets NoKeyboardSource, so it has no store open.
    bool withoutKeyboard() const override { return true; }
};

TEST_F(WindowWithoutKeyboard, ReadsAndImportsTheStoreAndRefusesChangesToTheKeyboard) {
    // Even without an open store, the window answers status with profile 1 and exports and imports
    // a profile.
    ASSERT_FALSE(core().storeOpen());
    const Finished status = ctl({"status", "--json"});
    ASSERT_EQ(status.status, kDone) << status.err.toStdString();
    const nlohmann::json parsed = nlohmann::json::parse(status.out.toStdString());
    EXPECT_EQ(parsed.at("keyboard"), false);
    EXPECT_EQ(parsed.at("profile").at("id"), 1);

    const QString file = dir_.filePath("first.korvelin.json");
    ASSERT_EQ(ctl({"profile", "export", "1", file}).status, kDone);
    const Finished imported = ctl({"profile", "import", file});
    EXPECT_EQ(imported.status, kDone) << imported.err.toStdString();
    EXPECT_EQ(imported.out.toStdString(), "2\tConfiguration File 1 (2)\n");
    EXPECT_TRUE(ctl({"profile", "list"}).out.contains("2\tConfiguration File 1 (2)\n"));

    // A change for the keyboard is refused as unreachable, with its own text, and the virtual
    // keyboard receives nothing.
    const Finished refused = ctl({"gamemode", "on"});
    EXPECT_EQ(refused.status, kUnreachable);
    EXPECT_EQ(refused.err.toStdString(), "korvelinctl: " + languageText(890) + "\n");
    EXPECT_TRUE(keyboard_->received().empty());
}

}  // namespace
