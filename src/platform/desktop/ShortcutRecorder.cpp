/*
 * Records the global shortcut of one name. A click starts a recording, which suspends the
 * service's shortcuts and grabs the keyboard; ending it releases the keyboard and resumes them,
 * and the recording flag pairs each suspend with exactly one resume. Key presses are filtered,
 * turned into a stored combination and handed to the service, whose answer decides the message
 * under the button. The button text is read back from the store on every redraw, so a change to
 * this name from elsewhere shows too.
 */
#include "platform/desktop/ShortcutRecorder.h"

#include "platform/DefaultsStore.h"
#include "platform/desktop/GlobalShortcuts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A modifier or lock key alone neither ends nor spoils a recording: the press waits for the key it
// is held with.
bool isModifierKey(int key) {
    switch (key) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}

bool isFunctionKey(int key) {
    // Relies on Qt's codes for F1 to F35 being consecutive.
    return key >= Qt::Key_F1 && key <= Qt::Key_F35;
}

} // namespace

ShortcutRecorder::ShortcutRecorder(GlobalShortcuts *shortcuts, QString name, QWidget *parent)
    : QWidget(parent)
    , m_shortcuts(shortcuts)
    , m_name(std::move(name))
    , m_button(new QPushButton(this))
    , m_clear(new QToolButton(this))
    , m_message(new QLabel(this)) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *row = new QHBoxLayout();
    row->setSpacing(2);
    m_button->setMinimumWidth(160);
    m_button->setFocusPolicy(Qt::StrongFocus);
    m_clear->setText(QStringLiteral("✕"));
    m_clear->setToolTip(tr("Clear the shortcut"));
    m_clear->setAutoRaise(true);
    row->addWidget(m_button);
    row->addWidget(m_clear);
    row->addStretch();
    column->addLayout(row);
    m_message->setWordWrap(true);
    m_message->setForegroundRole(QPalette::PlaceholderText);
    m_message->hide();
    column->addWidget(m_message);

    connect(m_button, &QPushButton::clicked, this, [this] {
        if (m_recording)
            cancelRecording();
        else
            startRecording();
    });
    connect(m_clear, &QToolButton::clicked, this, &ShortcutRecorder::clear);
    // Without a service the button shows no combination and a recording never starts.
    if (m_shortcuts) {
        const QString key = GlobalShortcuts::storageKey(m_name);
        connect(m_shortcuts->store(), &DefaultsStore::changed, this,
                [this, key](const QString &changed) {
                    if (changed == key)
                        redraw();
                });
    }
    redraw();
}

// A recorder destroyed mid-recording must still give the keyboard back and resume the suspended
// shortcuts. A recording only starts with a service, so the call here has one.
ShortcutRecorder::~ShortcutRecorder() {
    if (!m_recording)
        return;
    releaseKeyboard();
    m_shortcuts->resume();
}

QString ShortcutRecorder::displayText(const CarbonKeys::Combination &combination) {
    const std::optional<QKeyCombination> key = CarbonKeys::toQt(combination);
    // A stored combination with no Qt key shows as empty, like no shortcut at all.
    if (!key)
        return {};
    return QKeySequence(*key).toString(QKeySequence::NativeText);
}

QString ShortcutRecorder::shownCombination() const {
    const std::optional<CarbonKeys::Combination> stored =
        m_shortcuts ? m_shortcuts->shortcut(m_name) : std::nullopt;
    return stored ? displayText(*stored) : QString();
}

QString ShortcutRecorder::message() const {
    return m_message->isHidden() ? QString() : m_message->text();
}

void ShortcutRecorder::startRecording() {
    if (m_recording || !m_shortcuts)
        return;
    m_recording = true;
    // Suspended before the grab, so the keys this recorder is about to take are not also caught by
    // the session's grabs.
    m_shortcuts->suspend();
    showMessage(QString());
    m_button->setFocus(Qt::MouseFocusReason);
    // Every key reaches the recorder, the combinations grabbed for the session included.
    grabKeyboard();
    redraw();
    Q_EMIT recordingChanged(true);
}

void ShortcutRecorder::cancelRecording() {
    stopRecording();
}

void ShortcutRecorder::stopRecording() {
    if (!m_recording)
        return;
    m_recording = false;
    releaseKeyboard();
    m_shortcuts->resume();
    redraw();
    Q_EMIT recordingChanged(false);
}

void ShortcutRecorder::clear() {
    stopRecording();
    showMessage(QString());
    if (m_shortcuts)
        m_shortcuts->setShortcut(m_name, std::nullopt);
    redraw();
}

bool ShortcutRecorder::event(QEvent *event) {
    // Every key is the recording's, also one that is a shortcut of the window (Escape).
    if (event->type() == QEvent::ShortcutOverride && m_recording) {
        // Accepting the override makes Qt deliver the key as an ordinary press here, instead of
        // firing a window shortcut.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void ShortcutRecorder::keyPressEvent(QKeyEvent *event) {
    if (!m_recording) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    const int key = event->key();
    // Repeats, bare modifiers and keys Qt cannot name are swallowed, and the recording goes on.
    if (event->isAutoRepeat() || isModifierKey(key) || key == Qt::Key_unknown || key == 0)
        return;
    // Keypad is kept, so that a keypad digit is stored apart from the top-row one, but it does not
    // count as a held modifier. For example, keypad 5 alone has nothing held and is refused, while
    // Shift+F5 holds Shift.
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier |
                              Qt::MetaModifier | Qt::KeypadModifier);
    const Qt::KeyboardModifiers held = modifiers & ~Qt::KeyboardModifiers(Qt::KeypadModifier);
    if (key == Qt::Key_Escape && held == Qt::NoModifier) {
        cancelRecording();
        return;
    }
    // Plain K is refused with a hint and the recording continues, while plain F5 passes.
    if (held == Qt::NoModifier && !isFunctionKey(key)) {
        showMessage(tr("Hold Ctrl, Alt, Shift or Super with the key, or use a function key."));
        return;
    }
    const std::optional<CarbonKeys::Combination> combination =
        CarbonKeys::fromQt(QKeyCombination(modifiers, Qt::Key(key)));
    if (!combination) {
        showMessage(tr("This key cannot be used in a shortcut; choose another one."));
        return;
    }
    // The recording ends before storing, so the keyboard and the shortcuts come back whatever the
    // service answers. On a refusal the old combination stays, and the message names the rejected
    // one.
    stopRecording();
    if (m_shortcuts->record(m_name, *combination))
        showMessage(QString());
    else
        showMessage(tr("%1 is taken by another program; the shortcut stays as it was.")
                        .arg(displayText(*combination)));
    redraw();
}

void ShortcutRecorder::hideEvent(QHideEvent *event) {
    // A hidden recorder must not keep the keyboard grab. When it is not recording, this does
    // nothing.
    cancelRecording();
    QWidget::hideEvent(event);
}

void ShortcutRecorder::setPurpose(const QString &purpose) {
    m_purpose = purpose;
    redraw();
}

void ShortcutRecorder::showMessage(const QString &text) {
    m_message->setText(text);
    m_message->setVisible(!text.isEmpty());
    // Read with the record button, which keeps the focus: a refusal is heard as it happens.
    m_button->setAccessibleDescription(text);
}

void ShortcutRecorder::redraw() {
    const QString shown = shownCombination();
    if (m_recording)
        m_button->setText(tr("Type shortcut…"));
    else if (shown.isEmpty())
        m_button->setText(tr("Record Shortcut"));
    else
        m_button->setText(shown);
    // There is nothing to clear while no combination is stored, and clearing during a recording is
    // blocked.
    m_clear->setEnabled(!shown.isEmpty() && !m_recording);
    // Named by what they do and for which shortcut; the record button's name changes with what
    // it shows, so a reader says the recording and the new combination as they come.
    m_button->setAccessibleName(m_purpose.isEmpty()
                                    ? QString()
                                    : tr("Shortcut to %1: %2").arg(m_purpose, m_button->text()));
    m_clear->setAccessibleName(m_purpose.isEmpty() ? tr("Clear the shortcut")
                                                   : tr("Clear the shortcut to %1").arg(m_purpose));
}
