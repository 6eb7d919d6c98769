/*
 * Builds one controller's panel: a group box holding a fixed grid of four name and value label
 * pairs, created once in the constructor. setInputs stores a clone of the controller's inputs and
 * calls retranslate, which writes the group title and the label texts from that copy. caption and
 * valueText read back what the labels currently show.
 */
#include "ui/main/frameControllerDigitalInputs.h"
#include "platform/ResStrings.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

TframeControllerDigitalInputs::TframeControllerDigitalInputs(QWidget* parent)
    : QFrame(parent), m_inputs(std::make_unique<TControllerDigitalInputs>())
{
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(2, 2, 2, 2);
    m_group = new QGroupBox(this);
    m_group->setObjectName(QStringLiteral("gbInputs"));
    lay->addWidget(m_group);
    auto* grid = new QGridLayout(m_group);
    // Column 0 (the names) takes the spare width, so the values stay packed to the right.
    grid->setColumnStretch(0, 1);
    for (int k = 0; k < 4; ++k) {
        m_names[size_t(k)] = new QLabel(m_group);
        m_names[size_t(k)]->setObjectName(QStringLiteral("lblInputName%1").arg(k + 1));
        m_values[size_t(k)] = new QLabel(m_group);
        m_values[size_t(k)]->setObjectName(QStringLiteral("lblInputValue%1").arg(k + 1));
        m_values[size_t(k)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(m_names[size_t(k)], k, 0);
        grid->addWidget(m_values[size_t(k)], k, 1);
    }
}

TframeControllerDigitalInputs::~TframeControllerDigitalInputs() = default;

void TframeControllerDigitalInputs::setInputs(const TControllerDigitalInputs& inputs)
{
    // The frame keeps its own clone, so later changes to the caller's object do not show until
    // setInputs is called again.
    m_inputs = inputs.Clone();
    retranslate();
}

void TframeControllerDigitalInputs::retranslate()
{
    m_group->setTitle(m_inputs->Name);
    // Any count other than exactly four hides all four rows. For example, three inputs leave just
    // the titled group.
    const bool four = m_inputs->Inputs.size() == 4;
    for (int k = 0; k < 4; ++k) {
        QLabel* name = m_names[size_t(k)];
        QLabel* value = m_values[size_t(k)];
        name->setVisible(four);
        value->setVisible(four);
        if (!four)
            continue;
        const TDigitalInput* in = m_inputs->Inputs.at(k);
        name->setText(in->Name);
        value->setText(in->IsActive ? ResStr(Rs::InputYes) : ResStr(Rs::InputNo));
        // An active input is shown bold and red. Clearing the style sheet for an inactive one
        // undoes that from an earlier call.
        value->setStyleSheet(in->IsActive ? QStringLiteral("font-weight: bold; color: #b00000;") : QString());
    }
}

QString TframeControllerDigitalInputs::caption() const
{
    return m_group->title();
}

QString TframeControllerDigitalInputs::valueText(int k) const
{
    // k is 1-based. Out-of-range k, or hidden rows, give an empty string.
    if (k < 1 || k > 4 || m_names[size_t(k - 1)]->isHidden())
        return {};
    return m_values[size_t(k - 1)]->text();
}
