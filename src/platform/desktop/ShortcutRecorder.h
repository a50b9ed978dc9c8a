#pragma once

#include "platform/desktop/CarbonKeys.h"

#include <QString>
#include <QWidget>

#include <optional>

class GlobalShortcuts;
class QLabel;
class QPushButton;
class QToolButton;

// Records the key combination of one shortcut name: a click starts the recording, a combination
// with at least one modifier (or a function key alone) is stored through the shortcut service,
// which grabs it at once; Escape cancels; the clear button removes it. A combination the desktop
// refuses, or a key the stored form has no code for, is not kept and the recorder says why.
// While it records, the program's own global shortcuts and the window's keys stand aside.
class ShortcutRecorder final : public QWidget {
    Q_OBJECT

public:
    ShortcutRecorder(GlobalShortcuts *shortcuts, QString name, QWidget *parent = nullptr);
    ~ShortcutRecorder() override;

    const QString &name() const { return m_name; }
    // What the shortcut does, as a screen reader says it with the buttons ("open or close the
    // popup"): the record button reads "Shortcut to <purpose>: <what it shows>", the clear button
    // "Clear the shortcut to <purpose>".
    void setPurpose(const QString &purpose);
    bool isRecording() const { return m_recording; }
    // The combination as the button shows it, empty when none is recorded.
    QString shownCombination() const;
    // The last refusal, empty when there is none.
    QString message() const;

    void startRecording();
    void cancelRecording();
    void clear();

    QPushButton *recordButton() const { return m_button; }
    QToolButton *clearButton() const { return m_clear; }

    // The desktop's usual form of a stored combination ("Ctrl+Alt+K"); empty when it has no key.
    static QString displayText(const CarbonKeys::Combination &combination);

Q_SIGNALS:
    void recordingChanged(bool recording);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void stopRecording();
    void showMessage(const QString &text);
    void redraw();

    GlobalShortcuts *m_shortcuts;
    QString m_name;
    QPushButton *m_button;
    QToolButton *m_clear;
    QLabel *m_message;
    QString m_purpose;
    bool m_recording = false;
};
