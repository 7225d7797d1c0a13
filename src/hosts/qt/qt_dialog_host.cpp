/*
 * Runs a dialog built from a template as a Qt window. Create builds the window and its widgets and
 * connects close, end and menu events to the host; it sends the first WM_SIZE before onInit.
 * RunModal then shows the window in a nested QEventLoop that EndDialog quits, and Destroy removes
 * timers, widgets and window. The item calls find widgets by control id through Item and act on
 * them by their Qt type. Each runs through OnGui, so a worker's call runs on the GUI thread.
 * Commands, timers, menu choices and close reach the dialog as calls of windowProc.
 */
#include "hosts/qt/qt_dialog_host.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QEventLoop>
#include <QIcon>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

#include "hosts/qt/qt_fonts.h"
#include "hosts/qt/qt_message_box.h"
#include "log/log_state.h"
#include "ui/dialog_messages.h"

namespace corvane::qt {
namespace {

// The length of each nested loop in DispatchUntil: done is checked again about every 20 ms, and
// posted events are dispatched in between.
constexpr int kPollMs = 20;

} // namespace

QtDialogHost::QtDialogHost(std::string appName) : appName_(std::move(appName)) {}

QtDialogHost::~QtDialogHost() {
    // The timers have no parent and are deleted here. window_ is a QPointer, so data() is null
    // once the window is gone, and deleting null does nothing.
    for (auto& [id, timer] : timers_)
        delete timer;
    delete window_.data();
}

int QtDialogHost::RunModal(int templateId, QWidget* owner, std::function<bool()> onInit,
                           std::function<void()> beforeDestroy) {
    if (!Create(templateId, owner, std::move(onInit)))
        return -1;
    // An onInit that already called EndDialog skips showing the window and the loop. Create reset
    // ended_, so only an end during this run counts.
    if (!ended_.load()) {
        window_->show();
        QEventLoop loop;
        // EndDialog quits this loop through loop_. loop_ is cleared once exec returns, so a later
        // EndDialog does not reach the destroyed loop.
        loop_ = &loop;
        loop.exec();
        loop_ = nullptr;
    }
    return Destroy(std::move(beforeDestroy));
}

bool QtDialogHost::Create(int templateId, QWidget* owner, std::function<bool()> onInit) {
    const DialogTemplate* tmpl = FindTemplate(templateId);
    if (tmpl == nullptr)
        return false;
    // Reset so a host that runs a second dialog does not start ended, with the last result.
    ended_.store(false);
    result_ = 0;
    auto* window = new QtDialogWindow(owner);
    window_ = window;
    window->setWindowTitle(QString::fromUtf8(tmpl->caption));
    window->setFixedSize(TemplatePixels(*tmpl));
    window->onClose = [this] {
        // A dialog that leaves WM_CLOSE alone gets the framework's Cancel.
        if (!windowProc || !windowProc(kWmClose, 0, 0))
            EndDialog(2);
    };
    window->onEnd = [this](int result) { EndDialog(result); };
    window->onMenu = [this](const QPoint& at) { ShowMenu(at); };
    // The font callback reads font_ each time it is called, so it gives the font set most
    // recently. The widgets' commands reach windowProc as WM_COMMAND through Command.
    widgets_ = BuildTemplateWidgets(
        *tmpl, *window, [this] { return font_; },
        [this](int id, unsigned code) { Command(id, code); });
    // With an owner, the dialog blocks input to its owner's window only.
    if (owner != nullptr)
        window->setWindowModality(Qt::WindowModal);
    if (onWindow)
        onWindow(window);
    // The first WM_SIZE comes during the window's creation, before the initialisation.
    if (windowProc)
        windowProc(kWmSize, 0, 0);
    if (onInit)
        onInit();
    return true;
}

int QtDialogHost::Destroy(std::function<void()> beforeDestroy) {
    QtDialogWindow* window = window_;
    if (window == nullptr)
        return result_;
    // The window is hidden first, while its widgets still exist for beforeDestroy to read.
    window->hide();
    if (beforeDestroy)
        beforeDestroy();
    for (auto& [id, timer] : timers_)
        delete timer;
    timers_.clear();
    // Emptying widgets_ before the window is deleted makes Item return null for every id from here
    // on.
    widgets_ = {};
    if (onWindow)
        onWindow(nullptr);
    window_ = nullptr;
    delete window;
    return result_;
}

void QtDialogHost::DispatchUntil(const std::function<bool()>& done) {
    // Each pass runs a new event loop that a single-shot timer quits after kPollMs. The worker's
    // blocking calls are dispatched inside it, so the GUI thread can wait for the worker without a
    // deadlock.
    while (!done()) {
        QEventLoop loop;
        QTimer::singleShot(kPollMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

QWidget* QtDialogHost::Item(int id) const {
    auto it = widgets_.byId.find(id);
    return window_ && it != widgets_.byId.end() ? it->second : nullptr;
}

void QtDialogHost::Command(int id, unsigned code) {
    if (windowProc)
        windowProc(kWmCommand, CommandWParam(id, code), 0);
}

void QtDialogHost::ShowMenu(const QPoint& at) {
    if ((menu_.empty() && !extendMenu) || !window_)
        return;
    QMenu menu(window_);
    FillMenu(menu);
    // exec blocks until a choice or dismissal; the menu lives on the stack and is gone on return.
    menu.exec(at);
}

void QtDialogHost::PopupMenu(const QPoint& at) {
    if (!window_)
        return;
    auto* menu = new QMenu(window_);
    // popup returns at once, so the menu is made on the heap and deletes itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    FillMenu(*menu);
    menu->popup(at);
}

void QtDialogHost::FillMenu(QMenu& menu) {
    if (extendMenu)
        extendMenu(menu);
    for (const MenuItem& item : menu_) {
        if (item.text.empty()) {
            // The dialog's items begin with a separator: a menu does not.
            if (!menu.isEmpty())
                menu.addSeparator();
            continue;
        }
        const unsigned command = item.command;
        // command is copied into the action's lambda because item does not outlive this loop. A
        // choice reaches windowProc as WM_SYSCOMMAND with the command in wParam.
        menu.addAction(QString::fromUtf8(item.text.c_str()), [this, command] {
            if (windowProc)
                windowProc(kWmSysCommand, command, 0);
        });
    }
}

int QtDialogHost::MessageBox(const std::string& text, const std::string& caption,
                             std::uint32_t style) {
    const std::string& shown = caption.empty() ? appName_ : caption;
    return OnGui([&]() -> int {
        // A count rather than a flag: a box opened while another waits keeps BoxShown true until
        // both are answered.
        ++boxesShown_;
        const int answer = boxAnswerer ? boxAnswerer(text, shown, style)
                                       : ShowMessageBox(window_, text, shown, style);
        --boxesShown_;
        return answer;
    });
}

std::optional<std::string> QtDialogHost::AskText(const std::string& question,
                                                 const std::string& caption) {
    const std::string& shown = caption.empty() ? appName_ : caption;
    return OnGui([&]() -> std::optional<std::string> {
        ++boxesShown_;
        std::optional<std::string> answer;
        if (textAnswerer) {
            answer = textAnswerer(question, shown);
        } else {
            bool ok = false;
            const QString text = QInputDialog::getText(window_, QString::fromUtf8(shown.c_str()),
                                                       QString::fromUtf8(question.c_str()),
                                                       QLineEdit::Normal, QString(), &ok);
            // ok is false when the box was cancelled, which leaves nullopt; an accepted empty line
            // gives an empty string.
            if (ok)
                answer = text.toStdString();
        }
        --boxesShown_;
        return answer;
    });
}

void QtDialogHost::SetDlgItemText(int id, const std::string& text) {
    OnGui([&] {
        QWidget* item = Item(id);
        const QString value = QString::fromUtf8(text.c_str());
        if (auto* edit = qobject_cast<QLineEdit*>(item)) {
            edit->setText(value);
            // Putting the cursor at 0 shows the start of a text longer than the field.
            edit->setCursorPosition(0);
        } else if (auto* label = qobject_cast<QLabel*>(item)) {
            label->setText(value);
        } else if (auto* button = qobject_cast<QAbstractButton*>(item)) {
            button->setText(value);
        } else if (auto* control = dynamic_cast<QtControlWidget*>(item)) {
            // The pointer stays valid for the whole Send, because OnGui holds the caller until the
            // lambda has run.
            control->Send(kWmSetText, 0, reinterpret_cast<LParam>(text.c_str()));
        }
    });
}

std::string QtDialogHost::GetDlgItemText(int id) {
    return OnGui([&]() -> std::string {
        QWidget* item = Item(id);
        if (auto* edit = qobject_cast<QLineEdit*>(item))
            return edit->text().toStdString();
        if (auto* label = qobject_cast<QLabel*>(item))
            return label->text().toStdString();
        if (auto* button = qobject_cast<QAbstractButton*>(item))
            return button->text().toStdString();
        if (auto* combo = qobject_cast<QComboBox*>(item))
            return combo->currentText().toStdString();
        // A self-drawn control keeps its text in its window title (see CallDefault).
        if (item != nullptr)
            return item->windowTitle().toStdString();
        return {};
    });
}

void QtDialogHost::EnableDlgItem(int id, bool enabled) {
    OnGui([&] {
        if (QWidget* item = Item(id))
            item->setEnabled(enabled);
    });
}

bool QtDialogHost::IsDlgItemEnabled(int id) {
    return OnGui([&] {
        QWidget* item = Item(id);
        return item != nullptr && item->isEnabled();
    });
}

void QtDialogHost::MoveDlgItem(int id, Point at) {
    OnGui([&] {
        if (QWidget* item = Item(id))
            item->move(at.x, at.y);
    });
}

LResult QtDialogHost::SendDlgItemMessage(int id, std::uint32_t message, WParam wParam,
                                         LParam lParam) {
    return OnGui([&]() -> LResult {
        // Only self-drawn controls take messages; any other id, or an unknown id, answers 0.
        if (auto* control = dynamic_cast<QtControlWidget*>(Item(id)))
            return control->Send(message, wParam, lParam);
        return 0;
    });
}

IControlWindow* QtDialogHost::SubclassDlgItem(int id, ControlProc proc) {
    return OnGui([&]() -> IControlWindow* {
        auto* control = dynamic_cast<QtControlWidget*>(Item(id));
        if (control == nullptr)
            return nullptr;
        // Every later message of the control goes to proc. The control is returned so the caller
        // can draw and invalidate through it.
        control->Subclass(std::move(proc));
        return control;
    });
}

FontHandle QtDialogHost::CreateFont(int height, const std::string& face) {
    return OnGui([&] { return MakeFontHandle(height, face); });
}

void QtDialogHost::DeleteFont(FontHandle font) {
    OnGui([&] {
        if (font_ == font)
            font_ = 0;
        ReleaseFontHandle(font);
    });
}

void QtDialogHost::SetFontToAllChildren(FontHandle font) {
    OnGui([&] {
        const QFont* chosen = FontOf(font);
        // An unknown handle leaves every font as it is.
        if (chosen == nullptr || !window_)
            return;
        font_ = font;
        for (QWidget* child : window_->findChildren<QWidget*>())
            child->setFont(*chosen);
    });
}

void QtDialogHost::ComboResetContent(int id) {
    OnGui([&] {
        if (auto* combo = qobject_cast<QComboBox*>(Item(id)))
            combo->clear();
    });
}

void QtDialogHost::ComboAddString(int id, const std::string& line) {
    OnGui([&] {
        auto* combo = qobject_cast<QComboBox*>(Item(id));
        if (combo == nullptr)
            return;
        // A sorted list, as the template asks: the line goes before the first that sorts
        // after it, ignoring case.
        const QString text = QString::fromUtf8(line.c_str());
        // Equal lines go after the ones already there. Example: the items are "b" and "d" with "d"
        // selected at 1, and "C" is added. "b" sorts before or equal to it, "d" sorts after it, so
        // at is 1. The list becomes b, C, d, and the selection moves to 2, still "d".
        int at = 0;
        while (at < combo->count() &&
               QString::compare(combo->itemText(at), text, Qt::CaseInsensitive) <= 0)
            ++at;
        const int selected = combo->currentIndex();
        combo->insertItem(at, text);
        // Adding a line never changes which line is selected, nor selects one.
        combo->setCurrentIndex(selected < 0 ? -1 : (selected >= at ? selected + 1 : selected));
    });
}

void QtDialogHost::ComboDeleteString(int id, int index) {
    OnGui([&] {
        if (auto* combo = qobject_cast<QComboBox*>(Item(id)))
            combo->removeItem(index);
    });
}

void QtDialogHost::ComboSetCurSel(int id, int index) {
    OnGui([&] {
        if (auto* combo = qobject_cast<QComboBox*>(Item(id)))
            combo->setCurrentIndex(index < combo->count() ? index : -1);
    });
}

int QtDialogHost::ComboGetCurSel(int id) {
    return OnGui([&] {
        auto* combo = qobject_cast<QComboBox*>(Item(id));
        return combo ? combo->currentIndex() : -1;
    });
}

int QtDialogHost::ComboGetCount(int id) {
    return OnGui([&] {
        auto* combo = qobject_cast<QComboBox*>(Item(id));
        return combo ? combo->count() : 0;
    });
}

void QtDialogHost::CheckRadioButton(int first, int last, int checked) {
    OnGui([&] {
        for (int id = first; id <= last; ++id) {
            auto* radio = qobject_cast<QAbstractButton*>(Item(id));
            // Ids in the range with no button are skipped. A checked id outside first..last
            // unchecks all the buttons.
            if (radio == nullptr)
                continue;
            // An exclusive group refuses to uncheck its checked button: "none" needs it off.
            QButtonGroup* group = radio->group();
            if (group != nullptr)
                group->setExclusive(false);
            radio->setChecked(id == checked);
            if (group != nullptr)
                group->setExclusive(true);
        }
    });
}

int QtDialogHost::GetCheckedRadioButton(int first, int last) {
    return OnGui([&] {
        for (int id = first; id <= last; ++id)
            if (auto* radio = qobject_cast<QAbstractButton*>(Item(id)); radio && radio->isChecked())
                return id;
        // 0 when no button in the range is checked.
        return 0;
    });
}

void QtDialogHost::SetTimer(int id, unsigned periodMs) {
    OnGui([&] {
        // The first use of an id adds a null entry and creates its timer. A later SetTimer on the
        // same id restarts it with the new period and does not connect it again.
        QTimer*& timer = timers_[id];
        if (timer == nullptr) {
            // No parent: Destroy and the destructor delete it.
            timer = new QTimer();
            QObject::connect(timer, &QTimer::timeout, [this, id] {
                if (windowProc)
                    windowProc(kWmTimer, static_cast<WParam>(id), 0);
            });
        }
        timer->start(static_cast<int>(periodMs));
    });
}

void QtDialogHost::KillTimer(int id) {
    OnGui([&] {
        if (auto it = timers_.find(id); it != timers_.end())
            it->second->stop();
    });
}

void QtDialogHost::InvalidateControl(int id) {
    OnGui([&] {
        // id 0 stands for the whole window.
        QWidget* target = id == 0 ? window_.data() : Item(id);
        if (target != nullptr)
            target->update();
    });
}

void QtDialogHost::UpdateWindow() {
    OnGui([&] {
        if (window_)
            window_->repaint();
    });
}

std::string QtDialogHost::LoadString(int id) {
    // Only the About menu text is known; every other id gives an empty string.
    return id == kIdsAboutBox ? kAboutMenuText : "";
}

bool QtDialogHost::AppendSystemMenuItem(const std::string& text, unsigned command) {
    OnGui([&] {
        // Each item is preceded by a separator entry, which FillMenu drops while the menu is still
        // empty.
        menu_.push_back({"", 0});
        menu_.push_back({text, command});
    });
    return true;
}

void QtDialogHost::SetIcon(int resourceId) {
    OnGui([&] {
        if (window_ && resourceId == kIdrMainFrame)
            window_->setWindowIcon(QIcon(":/corvane/corvane.png"));
    });
}

void QtDialogHost::SetWindowSize(int width, int height) {
    OnGui([&] {
        if (window_)
            window_->setFixedSize(width, height);
    });
}

void QtDialogHost::OfferFormat(int, const std::string& drive) {
    // Runs on the calling thread, not through OnGui.
    if (formatter)
        formatter(drive);
    else
        LogMessage("No formatter for ", drive);
}

int QtDialogHost::RunModalDialog(int templateId, std::function<bool(IDialogHost&)> onInit) {
    return OnGui([&] {
        // The child host lives on this stack and runs nested with this window as owner. It gets
        // boxAnswerer only, not textAnswerer or formatter.
        QtDialogHost child(appName_);
        child.boxAnswerer = boxAnswerer;
        return child.RunModal(templateId, window_, [&] { return onInit(child); });
    });
}

void QtDialogHost::EndDialog(int result) {
    OnGui([&] {
        // result_ and loop_ are touched only on the GUI thread. ended_ is atomic, so Ended can
        // read it from any thread, and it is set before the loop is quit.
        result_ = result;
        ended_.store(true);
        if (loop_ != nullptr)
            loop_->quit();
    });
}

} // namespace corvane::qt
