/*
 * Reads one controller's digital inputs from JSON, copies them deeply and tests whether an event
 * turned an input on. Each element of VALUES becomes a TDigitalInput through that class's own
 * static table, and the owning list keeps them in array order. Both classes build their table
 * once, on first use.
 */
#include "model/ControllerDigitalInputs.h"
#include "platform/ResStrings.h"

TDigitalInput::TDigitalInput(const JsonValue& js)
{
    using F = TFieldTable<TDigitalInput>;
    static const F table{
        F::Bool("VALUE", &TDigitalInput::IsActive, TBoolKind::NonZero),
        F::Bool("IS_MODIFIED", &TDigitalInput::IsModified, TBoolKind::NonZero),
        F::Text("NAME", &TDigitalInput::Name),
    };
    table.read(*this, js);
}

TControllerDigitalInputs::TControllerDigitalInputs(const JsonValue& js)
{
    using F = TFieldTable<TControllerDigitalInputs>;
    using C = TControllerDigitalInputs;
    static const F table{
        F::Int64("ID", &C::ID),
        F::Text("DESCRIPTION", &C::Name),
        F::Text("IP", &C::IP),
        F::Custom("ID_CONTROLLER",
                  [](C& c, const JsonValue& v) {
                      // The value is read as 64-bit and narrowed to the 32-bit ID.
                      if (v.exists())
                          c.ID = qint32(ReadRules::Int64(v));
                  }),
        F::Custom("NAME",
                  [](C& c, const JsonValue& v) {
                      if (v.exists())
                          c.Name = v.text();
                  }),
        F::Custom("VALUES",
                  [](C& c, const JsonValue& v) {
                      // The list is cleared before anything else, so a VALUES that is not an
                      // array, or is missing, leaves no inputs.
                      c.Inputs.clear();
                      if (!v.isArray())
                          return;
                      for (const JsonValue e : v)
                          c.Inputs.append(std::make_unique<TDigitalInput>(e));
                      // Default names are used only when the array has exactly four elements; with
                      // three, empty names stay empty.
                      if (c.Inputs.size() != 4)
                          return;
                      for (qsizetype i = 0; i < 4; ++i)
                          if (c.Inputs.at(i)->Name.isEmpty())
                              c.Inputs.at(i)->Name = ResStr(Rs::InputN).arg(i + 1);
                  }),
    };
    table.read(*this, js);
}

std::unique_ptr<TControllerDigitalInputs> TControllerDigitalInputs::Clone() const
{
    auto c = std::make_unique<TControllerDigitalInputs>();
    c->Name = Name;
    c->IP = IP;
    c->ID = ID;
    // Each input is cloned, so the copy owns its own inputs and changing it leaves this object's
    // inputs untouched.
    for (const auto& i : Inputs)
        c->Inputs.append(i->Clone());
    return c;
}

bool TControllerDigitalInputs::IsPositiveEvent() const
{
    // Gives false on an empty list. An input that is only active, or only modified, does not
    // count.
    for (const auto& i : Inputs)
        if (i->IsActive && i->IsModified)
            return true;
    return false;
}

TOwnerList<TControllerDigitalInputs>& DigitalInputList()
{
    static TOwnerList<TControllerDigitalInputs> list;
    return list;
}
