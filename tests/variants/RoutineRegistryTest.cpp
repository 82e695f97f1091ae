// The registry every measurement takes its routines from: its fixed order,
// the precision each routine's callable gives it, the views of one
// precision, and the rule that a name is taken once per precision.
#include "variants/ArcCosPLWUnit.h"
#include "variants/ArcCosRTL.h"
#include "variants/ArcCosUnit.h"
#include "variants/RoutineRegistry.h"
#include "variants/VariantTable.h"

#include <gtest/gtest.h>

#include <math.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace {

// The address of a callable's plain function, whichever form holds it;
// with the precision and the form it tells two callables apart.
std::uintptr_t Address(const TRoutineCallable& callable)
{
    // The callable's precision is known only at run time. ForPrecisionType turns it into a type,
    // so that Of is asked for the very type the callable holds and its result can be dereferenced.
    return ForPrecisionType(callable.Precision(), [&](auto zero) {
        const auto* of = callable.Of<decltype(zero)>();
        return of->X87 ? reinterpret_cast<std::uintptr_t>(of->X87) : reinterpret_cast<std::uintptr_t>(of->C);
    });
}

// Precision and form are compared before the address, because an address alone does not say how
// the function is to be called or what it returns.
bool SameCallable(const TRoutineCallable& a, const TRoutineCallable& b)
{
    return a.Precision() == b.Precision() && a.Form() == b.Form() && Address(a) == Address(b);
}

// One row of what the default registry should hold. The callable is built here from the function
// itself, not taken from the registry, so the comparison is independent of it.
struct TExpected {
    const char* name;
    TPrecision precision;
    TRoutineKind kind;
    TRoutineCallable callable;
};

// The program's routines as the radio groups and the C library name them.
const std::vector<TExpected>& DefaultRoutines()
{
    using enum TPrecision;
    // Short names for the two kinds keep each row below on one line.
    const TRoutineKind builtIn = TRoutineKind::BuiltIn;
    const TRoutineKind library = TRoutineKind::CLibrary;
    // The order is part of the expectation: rows 0 to 3 are Single, 4 to 7 Double, 8 to 11
    // Extended, and 12 to 14 the C library's. Another test reaches into these rows by offset, so
    // moving one breaks more than the order check. The vector is static because a reference to it
    // is returned.
    static const std::vector<TExpected> expected = {
        {"ArcCos_RTL_IA32_1", Single, builtIn, X87Callable(ArcCosRTLSingle)},
        {"ArcCos_QV_IA32_1", Single, builtIn, X87Callable(ArcCosQVSingle)},
        {"ArcCos_HRB_IA32_1", Single, builtIn, X87Callable(ArcCosHRBSingle)},
        {"ArcCos_PLW_IA32_1", Single, builtIn, X87Callable(ArcCosPLWSingle)},
        {"ArcCos_RTL_IA32_1", Double, builtIn, X87Callable(ArcCosRTLDouble)},
        {"ArcCos_QV_IA32_1", Double, builtIn, X87Callable(ArcCosQVDouble)},
        {"ArcCos_HRB_IA32_1", Double, builtIn, X87Callable(ArcCosHRBDouble)},
        {"ArcCos_PLW_IA32_1", Double, builtIn, X87Callable(ArcCosPLWDouble)},
        {"ArcCos_RTL_IA32_1", Extended, builtIn, X87Callable(ArcCosRTLExtended)},
        {"ArcCos_QV_IA32_1", Extended, builtIn, X87Callable(ArcCosQVExtended)},
        {"ArcCos_HRB_IA32_1", Extended, builtIn, X87Callable(ArcCosHRBExtended)},
        {"ArcCos_PLW_IA32_1", Extended, builtIn, X87Callable(ArcCosPLWExtended)},
        {"acosf", Single, library, CCallable<float>(::acosf)},
        {"acos", Double, library, CCallable<double>(::acos)},
        {"acosl", Extended, library, CCallable<long double>(::acosl)},
    };
    return expected;
}

// Reduces a list to its names in order, so that one comparison covers both content and order. The
// precision is lost on the way, and the same name can occur in several precisions, so tests that
// care about it check it separately.
std::vector<std::string> Names(const std::vector<TRoutine>& routines)
{
    std::vector<std::string> names;
    for (const TRoutine& routine : routines)
        names.push_back(routine.Name);
    return names;
}

// Makes a routine of one of the two kinds that come from outside: a library function for Double, a
// sequence for the others. For a sequence the source follows the name, while for Double it is the
// same text whatever the name is.
TRoutine Added(const std::string& name, TPrecision precision)
{
    // Any function of the precision will do: the registry never calls it.
    switch (precision) {
    case TPrecision::Single:
        return {name, TRoutineKind::Sequence, name + ".s", X87Callable(ArcCosQVSingle), nullptr};
    case TPrecision::Double:
        return {name, TRoutineKind::LibraryFunction, "libm.so.6:acos", CCallable<double>(::acos), nullptr};
    case TPrecision::Extended:
        // Extended leaves the switch for the return below it, so the function also returns a value
        // on the path the compiler sees after the switch.
        break;
    }
    return {name, TRoutineKind::Sequence, name + ".s", X87Callable(ArcCosHRBExtended), nullptr};
}

// The form a routine is called in is the one its callable holds, and only
// in its own precision.
template <class T>
void ExpectFormsOf(const TRoutine& routine, bool x87)
{
    // Together the two checks demand that exactly one of the forms is present: the one asked for
    // is there, and the other gives null.
    EXPECT_EQ(routine.X87<T>() != nullptr, x87);
    EXPECT_EQ(routine.C<T>() != nullptr, !x87);
}

}  // namespace

TEST(RoutineRegistry, TheBuiltInsByPrecisionThenTheCLibrarysThree)
{
    const TRoutineRegistry registry;
    const std::vector<TRoutine>& routines = registry.Routines();
    const std::vector<TExpected>& expected = DefaultRoutines();
    // This has to stop the test on a mismatch, because the loop uses the same index for both
    // lists.
    ASSERT_EQ(routines.size(), expected.size());
    for (std::size_t i = 0; i < routines.size(); ++i) {
        const TRoutine& routine = routines[i];
        SCOPED_TRACE(std::to_string(i) + " " + routine.Name);
        EXPECT_EQ(routine.Name, expected[i].name);
        EXPECT_EQ(routine.Precision(), expected[i].precision);
        EXPECT_EQ(routine.Kind, expected[i].kind);
        EXPECT_EQ(routine.Source, "");
        EXPECT_TRUE(SameCallable(routine.Callable, expected[i].callable));
        // In the default registry the kind decides the form: the built-ins are held in the x87
        // form and the C library's functions in the C form.
        const bool x87 = expected[i].kind == TRoutineKind::BuiltIn;
        switch (routine.Precision()) {
        case TPrecision::Single:
            ExpectFormsOf<float>(routine, x87);
            // Asking for a type other than the routine's own must give null, not a pointer of the
            // wrong type. Each case tries one such type.
            EXPECT_EQ(routine.X87<double>(), nullptr);
            break;
        case TPrecision::Double:
            ExpectFormsOf<double>(routine, x87);
            EXPECT_EQ(routine.C<long double>(), nullptr);
            break;
        case TPrecision::Extended:
            ExpectFormsOf<long double>(routine, x87);
            EXPECT_EQ(routine.X87<float>(), nullptr);
            break;
        }
    }
    // The program's registry starts as the default one.
    EXPECT_EQ(Names(ArcCosRoutines().Routines()), Names(routines));
    // Two calls must give the same object. Otherwise a routine added through one call would be
    // lost to the next.
    EXPECT_EQ(&ArcCosRoutines(), &ArcCosRoutines());
}

TEST(RoutineRegistry, BuiltInRoutineIsTheRadioGroupRowsRoutine)
{
    // The offsets 4 and 8 rest on there being four variants in each precision. Index 2, for
    // instance, is compared with rows 2, 6 and 10, the HRB routine in Single, Double and Extended.
    // Another variant would need new offsets as well as new rows.
    for (int index = 0; index < ArcCosVariantCount; ++index) {
        SCOPED_TRACE(index);
        EXPECT_TRUE(SameCallable(X87Callable(BuiltInRoutine<float>(index)), DefaultRoutines()[index].callable));
        EXPECT_TRUE(SameCallable(X87Callable(BuiltInRoutine<double>(index)), DefaultRoutines()[4 + index].callable));
        EXPECT_TRUE(
            SameCallable(X87Callable(BuiltInRoutine<long double>(index)), DefaultRoutines()[8 + index].callable));
    }
}

TEST(RoutineRegistry, ViewsOfOnePrecisionKeepTheRegistrysOrder)
{
    TRoutineRegistry registry;
    // The Extended routine is added between the two Double ones, so the view of Double has to skip
    // it and still keep the order of the other two.
    registry.Add(Added("mine_double", TPrecision::Double));
    registry.Add(Added("mine_extended", TPrecision::Extended));
    registry.Add(Added("mine_double_2", TPrecision::Double));

    const std::vector<std::string> variants = {"ArcCos_RTL_IA32_1", "ArcCos_QV_IA32_1", "ArcCos_HRB_IA32_1",
                                               "ArcCos_PLW_IA32_1"};
    using VS = std::vector<std::string>;
    // The C library's routine has a column of its own because it belongs to neither BuiltIns nor
    // Added, and shows up only in OfPrecision.
    const struct {
        TPrecision precision;
        VS library;
        VS added;
    } cases[] = {
        {TPrecision::Single, {"acosf"}, {}},
        {TPrecision::Double, {"acos"}, {"mine_double", "mine_double_2"}},
        {TPrecision::Extended, {"acosl"}, {"mine_extended"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(PrecisionWord(c.precision));
        EXPECT_EQ(Names(registry.BuiltIns(c.precision)), variants);
        EXPECT_EQ(Names(registry.Added(c.precision)), c.added);
        // The expected view is put together in the registry's order: built-ins, then the C
        // library's, then those added. For Double that makes 4 + 1 + 2 = 7 names.
        VS all = variants;
        all.insert(all.end(), c.library.begin(), c.library.end());
        all.insert(all.end(), c.added.begin(), c.added.end());
        EXPECT_EQ(Names(registry.OfPrecision(c.precision)), all);
        // The built-ins have the same names in every precision, so the name comparison above would
        // not notice routines of the wrong one.
        for (const TRoutine& routine : registry.OfPrecision(c.precision))
            EXPECT_EQ(routine.Precision(), c.precision) << routine.Name;
        for (const TRoutine& routine : registry.BuiltIns(c.precision))
            EXPECT_EQ(routine.Kind, TRoutineKind::BuiltIn) << routine.Name;
    }
    // Those from outside follow the fifteen, in the order they were added.
    ASSERT_EQ(registry.Routines().size(), 18u);
    EXPECT_EQ(registry.Routines()[15].Name, "mine_double");
    EXPECT_EQ(registry.Routines()[16].Name, "mine_extended");
    EXPECT_EQ(registry.Routines()[17].Name, "mine_double_2");
    EXPECT_EQ(registry.Routines()[15].Source, "libm.so.6:acos");
}

TEST(RoutineRegistry, ANameIsTakenOncePerPrecision)
{
    TRoutineRegistry registry;
    // The rows run in order against one registry, and later rows depend on what earlier ones
    // added. The second "acos" in Single is refused only because the row before it was accepted.
    const struct {
        const char* name;
        TPrecision precision;
        bool accepted;
    } cases[] = {
        {"ArcCos_QV_IA32_1", TPrecision::Double, false},  // a built-in's
        {"acos", TPrecision::Double, false},              // the C library's
        {"acos", TPrecision::Single, true},               // the same name, another precision
        {"acos", TPrecision::Single, false},              // now taken there as well
        {"mine", TPrecision::Extended, true},
        {"mine", TPrecision::Extended, false},  // one added before
        {"mine", TPrecision::Double, true},
        {"Mine", TPrecision::Extended, true},  // names differ by case
    };
    // Counts the accepted rows on top of the fifteen defaults. Four are accepted, so the registry
    // ends with 19 routines.
    std::size_t size = registry.Routines().size();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + PrecisionWord(c.precision));
        // Asked before Add, Contains must already foretell whether Add will refuse the routine.
        EXPECT_EQ(registry.Contains(c.name, c.precision), !c.accepted);
        if (c.accepted) {
            EXPECT_NO_THROW(registry.Add(Added(c.name, c.precision)));
            ++size;
            EXPECT_TRUE(registry.Contains(c.name, c.precision));
        } else {
            EXPECT_THROW(registry.Add(Added(c.name, c.precision)), std::invalid_argument);
        }
        // A refused routine leaves the registry as it was.
        EXPECT_EQ(registry.Routines().size(), size);
    }
    // The "mine" added in Double is missing here because the view is of Extended alone.
    EXPECT_EQ(Names(registry.Added(TPrecision::Extended)), (std::vector<std::string>{"mine", "Mine"}));
}

TEST(RoutineRegistry, ARoutineFromOutsideIsRemovedByNameAndPrecisionAlone)
{
    TRoutineRegistry registry;
    registry.Add(Added("mine", TPrecision::Single));
    registry.Add(Added("mine", TPrecision::Double));
    registry.Add(Added("other", TPrecision::Double));
    registry.Add(Added("last", TPrecision::Double));
    // A copy, not a reference, so that the removals below do not change what they are compared
    // with.
    const std::vector<TRoutine> before = registry.Routines();

    registry.Remove("other", TPrecision::Double);
    std::vector<std::string> expected;
    // Filtering by name alone is enough here, since "other" was added in a single precision. The
    // rest must keep their order, with "last" closing the gap.
    for (const TRoutine& routine : before)
        if (routine.Name != "other")
            expected.push_back(routine.Name);
    EXPECT_EQ(Names(registry.Routines()), expected);
    // The same name in another precision stays.
    registry.Remove("mine", TPrecision::Double);
    // "mine" was removed in Double only, so the Single one is still listed, and "last" is all that
    // remains of those added in Double.
    EXPECT_EQ(Names(registry.Added(TPrecision::Single)), std::vector<std::string>{"mine"});
    EXPECT_EQ(Names(registry.Added(TPrecision::Double)), std::vector<std::string>{"last"});
    // Taken out, the name is free again.
    EXPECT_NO_THROW(registry.Add(Added("other", TPrecision::Double)));

    // The program's own routines stay, and a name that is not there is an error.
    const std::vector<std::string> kept = Names(registry.Routines());
    // The first two are the program's own, a built-in and a C library function. "last" exists, but
    // in Double and not in Single, and "nowhere" exists in no precision.
    const struct {
        const char* name;
        TPrecision precision;
    } refused[] = {
        {"ArcCos_QV_IA32_1", TPrecision::Double},
        {"acosl", TPrecision::Extended},
        {"last", TPrecision::Single},
        {"nowhere", TPrecision::Double},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(std::string(c.name) + " " + PrecisionWord(c.precision));
        EXPECT_THROW(registry.Remove(c.name, c.precision), std::invalid_argument);
        // A refused removal must change nothing, so the same list of names holds after every row.
        EXPECT_EQ(Names(registry.Routines()), kept);
    }
}

TEST(RoutineRegistry, ATestsRegistryHoldsExactlyItsRoutines)
{
    // Given a list, the registry holds that list in place of the defaults and in the given order,
    // even with a built-in after a routine from outside. The kind, not the position, decides which
    // view a routine appears in.
    const TRoutineRegistry registry({Added("only_double", TPrecision::Double),
                                     {"one", TRoutineKind::BuiltIn, "", X87Callable(ArcCosQVSingle), nullptr}});
    EXPECT_EQ(Names(registry.Routines()), (std::vector<std::string>{"only_double", "one"}));
    EXPECT_EQ(Names(registry.BuiltIns(TPrecision::Single)), std::vector<std::string>{"one"});
    EXPECT_TRUE(registry.BuiltIns(TPrecision::Double).empty());
    EXPECT_EQ(Names(registry.Added(TPrecision::Double)), std::vector<std::string>{"only_double"});
    // A precision without routines gives an empty view and is not an error.
    EXPECT_TRUE(registry.OfPrecision(TPrecision::Extended).empty());
}

TEST(RoutineCall, CallsEitherFormAndWidensExactly)
{
    // The x87 form gives ST(0) unrounded, the C form its T: at 0.1 QV's
    // Single result has more bits than a float holds.
    const TRoutineRegistry registry;
    const TRoutine& qvSingle = registry.BuiltIns(TPrecision::Single).at(1);
    const long double unrounded = ArcCosQVSingle(0.1f);
    // If this value fitted a float, the checks below could not tell a result passed on unrounded
    // from one rounded to Single, so the test stops here.
    ASSERT_NE(unrounded, static_cast<float>(unrounded));
    EXPECT_EQ(TRoutineCall<float>(qvSingle)(0.1f), unrounded);
    // The call object can also be made straight from the function, without a registry entry, and
    // must give the same unrounded value.
    EXPECT_EQ(TRoutineCall<float>(ArcCosQVSingle)(0.1f), unrounded);
    const TRoutine& acosf = registry.OfPrecision(TPrecision::Single).at(4);
    // The C form has already rounded its result to float, and every float is exactly representable
    // as a long double, so equality is the right check and no tolerance is needed.
    EXPECT_EQ(TRoutineCall<float>(acosf)(0.1f), static_cast<long double>(::acosf(0.1f)));
    const TRoutine& acosl = registry.OfPrecision(TPrecision::Extended).at(4);
    EXPECT_EQ(TRoutineCall<long double>(acosl)(0.1L), ::acosl(0.1L));
}
