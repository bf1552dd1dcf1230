#include "platform/qt/window/control_access.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include "platform/qt/window/control_widgets.h"
#include "platform/ui.h"

namespace platform::qt {

namespace {

QString ToQString(const std::string& text) {
    return QString::fromStdString(text);
}

// A caption made of signs only ("×", "－") names nothing: the tool tip says what it does.
bool Speaks(const QString& caption) {
    for (const QChar c : caption) {
        if (c.isLetterOrNumber()) return true;
    }
    return false;
}

// Pressed means clicked: a control the program answers clicks on, or one that shows the hand and
// acts on the press itself.
bool Pressable(const Control& control) {
    return control.Click || (control.HandCursor() && (control.MouseDown || control.MouseUp));
}

class ControlAccessible final : public QAccessibleWidget {
  public:
    ControlAccessible(ControlWidget* widget, Control& control)
        : QAccessibleWidget(widget), control_(control) {}

    // A slot without a caption (an empty category place) is no button to a reader.
    QAccessible::Role role() const override {
        if (Pressable(control_) && !text(QAccessible::Name).isEmpty()) return QAccessible::Button;
        switch (control_.kind()) {
            case ControlKind::Label:
                return QAccessible::StaticText;
            case ControlKind::Image:
                return QAccessible::Graphic;
            case ControlKind::PictureBox:
                return QAccessible::Pane;
            default:
                return QAccessible::Client;
        }
    }

    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name) return QAccessibleWidget::text(t);
        const Control& c = control_;
        if (!c.AccessibleName().empty()) return ToQString(c.AccessibleName());
        if (c.kind() == ControlKind::Label) {
            const QString caption = ToQString(static_cast<const Label&>(c).Caption());
            if (Speaks(caption)) return caption;
        }
        return ToQString(c.ToolTip());
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (Pressable(control_)) names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& action) override {
        if (action != pressAction() || !Pressable(control_)) {
            QAccessibleWidget::doAction(action);
            return;
        }
        // After the reader has its answer: a click may open a menu that waits for the user.
        QPointer<QObject> alive = object();
        Control* c = &control_;
        QMetaObject::invokeMethod(
            &receiver_,
            [alive, c] {
                if (alive.isNull() || !c->Visible()) return;
                // The press and release a click makes, in the middle of the control, then the
                // click; a disabled control takes none of them.
                const std::int32_t x = c->Width() / 2, y = c->Height() / 2;
                c->RaiseMouseDown(kLeftButton, 0, x, y);
                c->RaiseMouseUp(kLeftButton, 0, x, y);
                c->RaiseClick();
            },
            Qt::QueuedConnection);
    }

  private:
    Control& control_;
    QObject receiver_;  // runs the queued click on the Qt thread
};

// The application as readers list it: by the program's name. (Qt names it after the application
// name, which is the desktop id here, for the window's class.)
class ProgramAccessible final : public QAccessibleApplication {
  public:
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? QStringLiteral("Lumora") : QAccessibleApplication::text(t);
    }
};

QAccessibleInterface* ControlAccessibleFactory(const QString&, QObject* object) {
    if (object != nullptr && object == QCoreApplication::instance()) return new ProgramAccessible;
    // Asked about every object, some of them half built: nothing is read from one that is not ours.
    if (ControlWidget* widget = ControlWidget::Of(object))
        return new ControlAccessible(widget, widget->control());
    return nullptr;
}

}  // namespace

void InstallControlAccessibility() {
    QAccessible::installFactory(ControlAccessibleFactory);
}

}  // namespace platform::qt
