// KvLmUINonCOMPropertyDictionary: the fixed table of member display names.
#include <ViewerPropertyEditors/KvLmUINonCOMPropertyDictionary.h>

#include <algorithm>

namespace {
// Counts the runs of fill. It stays at 1 as long as the table is not emptied after the first use.
int s_fillCount = 0;
} // namespace

KvLmUINonCOMPropertyDictionary::~KvLmUINonCOMPropertyDictionary() {
    m_names.clear();
}

// Compares unit by unit, with case and without locale rules, so the order is the same on every
// system. A prefix sorts first: "Center" comes before "Center/X". The explicit lengths mean that
// an embedded null does not end the comparison.
bool KvLmUINonCOMPropertyDictionary::CodeUnitLess::operator()(const KvString& a,
                                                              const KvString& b) const {
    return std::lexicographical_compare(a.c_str(), a.c_str() + a.getLength(), b.c_str(),
                                        b.c_str() + b.getLength());
}

// Loads the table that lookup searches. The names must be spelled exactly as members report them,
// since no case folding or trimming takes place.
void KvLmUINonCOMPropertyDictionary::fill() {
    // Each name occurs once; keep it so when adding entries. An entry with equal texts, such as
    // "Color", still has an effect: it lets the dictionary name replace the COM name in
    // createPropertyControl.
    static const struct {
        const char16_t* name;
        const char16_t* display;
    } kPairs[] = {
        {u"Delta/X", u"Delta X"},
        {u"Delta/Y", u"Delta Y"},
        {u"Delta/Z", u"Delta Z"},
        {u"StartPoint/X", u"Start X"},
        {u"StartPoint/Y", u"Start Y"},
        {u"StartPoint/Z", u"Start Z"},
        {u"EndPoint/X", u"End X"},
        {u"EndPoint/Y", u"End Y"},
        {u"EndPoint/Z", u"End Z"},
        {u"Color", u"Color"},
        {u"LayerId", u"Layer"},
        {u"LineWeight", u"Lineweight"},
        {u"LinetypeId", u"Linetype"},
        {u"LinetypeScale", u"Linetype scale"},
        {u"MaterialId", u"Material"},
        {u"PlotStyleName", u"Plot style"},
        {u"Transparency", u"Transparency"},
        {u"Center/X", u"Center X"},
        {u"Center/Y", u"Center Y"},
        {u"Center/Z", u"Center Z"},
        {u"Normal/X", u"Normal X"},
        {u"Normal/Y", u"Normal Y"},
        {u"Normal/Z", u"Normal Z"},
        {u"StartAngle", u"Start angle"},
        {u"EndAngle", u"End angle"},
        {u"MajorAxis/X", u"Major axis vector X"},
        {u"MajorAxis/Y", u"Major axis vector Y"},
        {u"MajorAxis/Z", u"Major axis vector Z"},
        {u"MajorRadius", u"Major radius"},
        {u"RadiusRatio", u"Radius ratio"},
        {u"MinorAxis/X", u"Minor axis vector X"},
        {u"MinorAxis/Y", u"Minor axis vector Y"},
        {u"MinorAxis/Z", u"Minor axis vector Z"},
        {u"MinorRadius", u"Minor radius"},
        {u"Degree", u"Degree"},
        {u"FitTolerance", u"Fit tolerance"},
        {u"IsPlanar", u"Planar"},
        {u"KnotParameterization", u"Knot parameterization"},
        {u"NumFitPoints", u"Number of fit points"},
        {u"SplineFrame", u"CV frame"},
        {u"SplineIsPeriodic", u"Periodic"},
        {u"Type", u"Method"},
        {u"TotalAngle", u"Total angle"},
        {u"Length", u"Length"},
        {u"AlignmentPoint/X", u"Text alignment X"},
        {u"AlignmentPoint/Y", u"Text alignment Y"},
        {u"AlignmentPoint/Z", u"Text alignment Z"},
        {u"IsMirroredInY", u"Upside down"},
        {u"Oblique", u"Obliquing"},
        {u"Position/X", u"Position X"},
        {u"Position/Y", u"Position Y"},
        {u"Position/Z", u"Position Z"},
        {u"TextString", u"Contents"},
        {u"TextStyleId", u"Style"},
        {u"WidthFactor", u"Width factor"},
    };
    for (const auto& p : kPairs)
        m_names.emplace(KvString(p.name), KvString(p.display));
    ++s_fillCount;
}

// Finds exact matches only; an empty string means not found. lower_bound gives the first key not
// less than name, so one more comparison settles equality. For "EndPoint/W" it lands on
// "EndPoint/X"; the name is less than that key, so the result is empty. For "LayerId" neither is
// less, and "Layer" is returned.
KvString KvLmUINonCOMPropertyDictionary::lookup(const KvString& name) const {
    auto it = m_names.lower_bound(name);
    if (it != m_names.end() && !CodeUnitLess()(name, it->first))
        return it->second;
    return KvString();
}

KvLmUINonCOMPropertyDictionary& KvLmUINonCOMPropertyDictionary::instance() {
    // Never destroyed: lookups may come from static destruction of other objects.
    static KvLmUINonCOMPropertyDictionary* s_instance = new KvLmUINonCOMPropertyDictionary();
    // Filling happens here and not at construction, so a table found empty is loaded again at the
    // next access.
    if (s_instance->isEmpty())
        s_instance->fill();
    return *s_instance;
}

int KvLmUINonCOMPropertyDictionary::fillCount() {
    return s_fillCount;
}
