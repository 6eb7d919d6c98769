/*
 * Reuses the card-holder notice frame to announce digital-input changes: all of the base frame's
 * direct child widgets are hidden except lblClose, and a grid with the controller's name and four
 * input rows is placed above them. setController fills the name labels and resets every value to
 * "-". showChanges then updates only the inputs marked modified. The controller ID and the
 * notification kind are stored in the inherited fields.
 */
#include "ui/main/frameInputNotice.h"
#include "platform/ResStrings.h"

#include "model/ControllerDigitalInputs.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// The top margin of the grid and the fixed height of each input row, in pixels. The controller
// line also uses the row height as its minimum.
constexpr int kFirstRowTop = 12;
constexpr int kRowStep = 28;
} // namespace

TframeInputNotice::TframeInputNotice(QWidget* parent) : TframeUsersPIC(parent)
{
    // Sets the inherited notification kind, so the shared notice logic treats this frame as a
    // digital-input notice.
    fNotification = nDigitalInput;
    // The card holder's fields stay hidden: only the count-down line is shared.
    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w->objectName() != QLatin1String("lblClose"))
            w->hide();
    auto* rows = new QWidget(this);
    rows->setObjectName(QStringLiteral("pInputs"));
    auto* grid = new QGridLayout(rows);
    grid->setContentsMargins(8, kFirstRowTop, 8, 0);
    grid->setVerticalSpacing(0);
    grid->setColumnStretch(0, 1);
    m_controller = new QLabel(rows);
    m_controller->setObjectName(QStringLiteral("lblController"));
    m_controller->setStyleSheet(QStringLiteral("font-size: 12pt; font-weight: bold;"));
    m_controller->setWordWrap(true);
    m_controller->setMinimumHeight(kRowStep);
    grid->addWidget(m_controller, 0, 0, 1, 2);
    for (int k = 0; k < 4; ++k) {
        auto* name = new QLabel(rows);
        name->setObjectName(QStringLiteral("lblInputName%1").arg(k + 1));
        name->setFixedHeight(kRowStep);
        auto* value = new QLabel(QStringLiteral("-"), rows);
        value->setObjectName(QStringLiteral("lblInputValue%1").arg(k + 1));
        value->setFixedHeight(kRowStep);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Every value is styled bold and red up front, because a value only changes away from "-"
        // when an input becomes active.
        value->setStyleSheet(QStringLiteral("font-weight: bold; color: #b00000;"));
        grid->addWidget(name, k + 1, 0);
        grid->addWidget(value, k + 1, 1);
        m_names[size_t(k)] = name;
        m_values[size_t(k)] = value;
    }
    // The rows go to the top of the base frame's layout, and only when that layout is a
    // QVBoxLayout. Otherwise they stay unplaced.
    if (auto* lay = qobject_cast<QVBoxLayout*>(layout()))
        lay->insertWidget(0, rows);
}

TframeInputNotice::~TframeInputNotice() = default;

void TframeInputNotice::setController(const TControllerDigitalInputs& inputs)
{
    fControllerID = quint32(inputs.ID);
    m_controller->setText(inputs.Name);
    for (int k = 0; k < 4; ++k) {
        // Names beyond the controller's input count are left blank, and every value restarts at
        // "-" for the new controller.
        m_names[size_t(k)]->setText(k < inputs.Inputs.size() ? inputs.Inputs.at(k)->Name : QString());
        m_values[size_t(k)]->setText(QStringLiteral("-"));
    }
}

void TframeInputNotice::showChanges(const TControllerDigitalInputs& inputs)
{
    // Handles at most four inputs. Unmodified inputs keep whatever text they had, and a modified
    // input that is no longer active goes back to "-".
    for (int k = 0; k < qMin<int>(4, int(inputs.Inputs.size())); ++k) {
        const TDigitalInput* in = inputs.Inputs.at(k);
        if (in->IsModified)
            m_values[size_t(k)]->setText(in->IsActive ? ResStr(Rs::InputActive) : QStringLiteral("-"));
    }
}

QString TframeInputNotice::controllerName() const
{
    return m_controller->text();
}

QString TframeInputNotice::valueText(int k) const
{
    // Uses 1-based k, like the frame's valueText. Unlike that one, rows are never hidden here, so
    // any k from 1 to 4 returns the label text.
    return k >= 1 && k <= 4 ? m_values[size_t(k - 1)]->text() : QString();
}
