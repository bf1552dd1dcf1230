/*
 * Shows a TextBox model as a QLineEdit that fills the widget with no margins: the user's edits
 * reach the model through RaiseEdited, and model changes come back through Update, one property at
 * a time.
 */
#include "platform/qt/window/text_box.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace platform::qt {

TextBoxWidget::TextBoxWidget(TextBox& box, QWidget* parent)
    : ControlWidget(box, parent), box_(box), edit_(new QLineEdit(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit_);
    edit_->setText(QString::fromStdString(box.Text()));
    // textEdited fires only for the user's edits, not for setText, so text the model sets never
    // echoes back as an edit.
    QObject::connect(edit_, &QLineEdit::textEdited, this,
                     [this](const QString& text) { box_.RaiseEdited(text.toStdString()); });
}

void TextBoxWidget::Update(Prop what) {
    switch (what) {
        case Prop::Text: {
            const QString text = QString::fromStdString(box_.Text());
            if (edit_->text() != text) edit_->setText(text);
            break;
        }
        case Prop::Focus:
            window()->activateWindow();
            edit_->setFocus(Qt::ShortcutFocusReason);
            break;
        case Prop::Visible: {
            // A field that goes while it has the keys hands them to its window.
            const bool hadFocus = edit_->hasFocus();
            ControlWidget::Update(what);
            if (!box_.Visible() && hadFocus) window()->setFocus(Qt::OtherFocusReason);
            break;
        }
        default:
            ControlWidget::Update(what);
    }
}

}  // namespace platform::qt
