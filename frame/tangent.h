// The tangent map of a step: its Jacobian, from the step itself evaluated
// over dual numbers (dual.h). A class's record is a template over its
// number type, `template <class N = double> struct HenonT {...}`, and its
// step a generic lambda; the tangent copies the double record into the Dual
// one field by field (every field: the step may read clocks and derived
// values beside its state), seeds the outlets' values as the inputs, runs
// the step once and reads the outlets' values back. The instance is left
// as it was.
#pragma once

#include <array>
#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

#include "dual.h"
#include "plugin.h"

namespace vt::reflect {

// Records of up to this many fields are read field by field.
inline constexpr std::size_t max_fields = 64;

// Converts to anything, in unevaluated operands: counts an aggregate's fields.
struct Any {
    // Declared without a body, since takes() only asks whether an initialization would compile; an
    // evaluated conversion would not link.
    template <class T>
    constexpr operator T() const noexcept;
};

// Whether R can be brace-initialized from sizeof...(I) values of any type. An aggregate accepts
// fewer initializers than it has fields but not more, so the answer turns from true to false just
// past the field count.
template <class R, std::size_t... I>
constexpr bool takes(std::index_sequence<I...>) {
    // The index only sets the length of the pack: void(I) discards it and the comma leaves one Any
    // for each index. Too many initializers make the expression ill-formed, which requires turns
    // into false instead of a compile error.
    return requires { R{(void(I), Any{})...}; };
}

// The fields of an aggregate of plain fields (no arrays, no bases); past
// max_fields, max_fields + 1.
template <class R, std::size_t N = 0>
constexpr std::size_t field_count() {
    // Counts upward from N = 0 for as long as one more initializer still fits. For a record of
    // three fields, takes() holds for 1, 2 and 3 and fails for 4, so the result is 3. The first
    // test ends the recursion for large records: 64 goes on to 65, and 65 is returned without
    // trying further.
    if constexpr (N > max_fields)
        return N;
    else if constexpr (takes<R>(std::make_index_sequence<N + 1>{}))
        return field_count<R, N + 1>();
    else
        return N;
}

// A structured binding must name exactly as many variables as the record has fields, so each count
// needs its own list. Each macro extends the one before it: VT_FIELDS_3 expands to f0, f1, f2. The
// same list serves as the names of the binding and as the arguments of the call. The macros are
// undefined again after with_fields, so they do not reach the files that include this one.
#define VT_FIELDS_1 f0
#define VT_FIELDS_2 VT_FIELDS_1, f1
#define VT_FIELDS_3 VT_FIELDS_2, f2
#define VT_FIELDS_4 VT_FIELDS_3, f3
#define VT_FIELDS_5 VT_FIELDS_4, f4
#define VT_FIELDS_6 VT_FIELDS_5, f5
#define VT_FIELDS_7 VT_FIELDS_6, f6
#define VT_FIELDS_8 VT_FIELDS_7, f7
#define VT_FIELDS_9 VT_FIELDS_8, f8
#define VT_FIELDS_10 VT_FIELDS_9, f9
#define VT_FIELDS_11 VT_FIELDS_10, f10
#define VT_FIELDS_12 VT_FIELDS_11, f11
#define VT_FIELDS_13 VT_FIELDS_12, f12
#define VT_FIELDS_14 VT_FIELDS_13, f13
#define VT_FIELDS_15 VT_FIELDS_14, f14
#define VT_FIELDS_16 VT_FIELDS_15, f15
#define VT_FIELDS_17 VT_FIELDS_16, f16
#define VT_FIELDS_18 VT_FIELDS_17, f17
#define VT_FIELDS_19 VT_FIELDS_18, f18
#define VT_FIELDS_20 VT_FIELDS_19, f19
#define VT_FIELDS_21 VT_FIELDS_20, f20
#define VT_FIELDS_22 VT_FIELDS_21, f21
#define VT_FIELDS_23 VT_FIELDS_22, f22
#define VT_FIELDS_24 VT_FIELDS_23, f23
#define VT_FIELDS_25 VT_FIELDS_24, f24
#define VT_FIELDS_26 VT_FIELDS_25, f25
#define VT_FIELDS_27 VT_FIELDS_26, f26
#define VT_FIELDS_28 VT_FIELDS_27, f27
#define VT_FIELDS_29 VT_FIELDS_28, f28
#define VT_FIELDS_30 VT_FIELDS_29, f29
#define VT_FIELDS_31 VT_FIELDS_30, f30
#define VT_FIELDS_32 VT_FIELDS_31, f31
#define VT_FIELDS_33 VT_FIELDS_32, f32
#define VT_FIELDS_34 VT_FIELDS_33, f33
#define VT_FIELDS_35 VT_FIELDS_34, f34
#define VT_FIELDS_36 VT_FIELDS_35, f35
#define VT_FIELDS_37 VT_FIELDS_36, f36
#define VT_FIELDS_38 VT_FIELDS_37, f37
#define VT_FIELDS_39 VT_FIELDS_38, f38
#define VT_FIELDS_40 VT_FIELDS_39, f39
#define VT_FIELDS_41 VT_FIELDS_40, f40
#define VT_FIELDS_42 VT_FIELDS_41, f41
#define VT_FIELDS_43 VT_FIELDS_42, f42
#define VT_FIELDS_44 VT_FIELDS_43, f43
#define VT_FIELDS_45 VT_FIELDS_44, f44
#define VT_FIELDS_46 VT_FIELDS_45, f45
#define VT_FIELDS_47 VT_FIELDS_46, f46
#define VT_FIELDS_48 VT_FIELDS_47, f47
#define VT_FIELDS_49 VT_FIELDS_48, f48
#define VT_FIELDS_50 VT_FIELDS_49, f49
#define VT_FIELDS_51 VT_FIELDS_50, f50
#define VT_FIELDS_52 VT_FIELDS_51, f51
#define VT_FIELDS_53 VT_FIELDS_52, f52
#define VT_FIELDS_54 VT_FIELDS_53, f53
#define VT_FIELDS_55 VT_FIELDS_54, f54
#define VT_FIELDS_56 VT_FIELDS_55, f55
#define VT_FIELDS_57 VT_FIELDS_56, f56
#define VT_FIELDS_58 VT_FIELDS_57, f57
#define VT_FIELDS_59 VT_FIELDS_58, f58
#define VT_FIELDS_60 VT_FIELDS_59, f59
#define VT_FIELDS_61 VT_FIELDS_60, f60
#define VT_FIELDS_62 VT_FIELDS_61, f61
#define VT_FIELDS_63 VT_FIELDS_62, f62
// The last list matches max_fields. Raising that limit takes a further macro here, a further
// branch in with_fields and a further #undef.
#define VT_FIELDS_64 VT_FIELDS_63, f63

// f(field 0, field 1, ...) over the N fields of r.
template <std::size_t N, class R, class F>
constexpr decltype(auto) with_fields(R& r, F&& f) {
    // There is no branch for 0 fields or for more than max_fields. Without the assertion, such an
    // N would match none of them and f would silently not be called.
    static_assert(N >= 1 && N <= max_fields);
    // The chain has to be if constexpr: a binding with the wrong number of names does not compile,
    // so the branches for other counts must be discarded, not just skipped at run time.
    if constexpr (N == 1) {
        // Bound by reference, so the names stand for the fields of r themselves: f can assign to
        // them or compare their addresses, and nothing is copied. For a const record R is deduced
        // const and f receives const fields.
        auto& [VT_FIELDS_1] = r;
        return f(VT_FIELDS_1);
    } else if constexpr (N == 2) {
        auto& [VT_FIELDS_2] = r;
        return f(VT_FIELDS_2);
    } else if constexpr (N == 3) {
        auto& [VT_FIELDS_3] = r;
        return f(VT_FIELDS_3);
    } else if constexpr (N == 4) {
        auto& [VT_FIELDS_4] = r;
        return f(VT_FIELDS_4);
    } else if constexpr (N == 5) {
        auto& [VT_FIELDS_5] = r;
        return f(VT_FIELDS_5);
    } else if constexpr (N == 6) {
        auto& [VT_FIELDS_6] = r;
        return f(VT_FIELDS_6);
    } else if constexpr (N == 7) {
        auto& [VT_FIELDS_7] = r;
        return f(VT_FIELDS_7);
    } else if constexpr (N == 8) {
        auto& [VT_FIELDS_8] = r;
        return f(VT_FIELDS_8);
    } else if constexpr (N == 9) {
        auto& [VT_FIELDS_9] = r;
        return f(VT_FIELDS_9);
    } else if constexpr (N == 10) {
        auto& [VT_FIELDS_10] = r;
        return f(VT_FIELDS_10);
    } else if constexpr (N == 11) {
        auto& [VT_FIELDS_11] = r;
        return f(VT_FIELDS_11);
    } else if constexpr (N == 12) {
        auto& [VT_FIELDS_12] = r;
        return f(VT_FIELDS_12);
    } else if constexpr (N == 13) {
        auto& [VT_FIELDS_13] = r;
        return f(VT_FIELDS_13);
    } else if constexpr (N == 14) {
        auto& [VT_FIELDS_14] = r;
        return f(VT_FIELDS_14);
    } else if constexpr (N == 15) {
        auto& [VT_FIELDS_15] = r;
        return f(VT_FIELDS_15);
    } else if constexpr (N == 16) {
        auto& [VT_FIELDS_16] = r;
        return f(VT_FIELDS_16);
    } else if constexpr (N == 17) {
        auto& [VT_FIELDS_17] = r;
        return f(VT_FIELDS_17);
    } else if constexpr (N == 18) {
        auto& [VT_FIELDS_18] = r;
        return f(VT_FIELDS_18);
    } else if constexpr (N == 19) {
        auto& [VT_FIELDS_19] = r;
        return f(VT_FIELDS_19);
    } else if constexpr (N == 20) {
        auto& [VT_FIELDS_20] = r;
        return f(VT_FIELDS_20);
    } else if constexpr (N == 21) {
        auto& [VT_FIELDS_21] = r;
        return f(VT_FIELDS_21);
    } else if constexpr (N == 22) {
        auto& [VT_FIELDS_22] = r;
        return f(VT_FIELDS_22);
    } else if constexpr (N == 23) {
        auto& [VT_FIELDS_23] = r;
        return f(VT_FIELDS_23);
    } else if constexpr (N == 24) {
        auto& [VT_FIELDS_24] = r;
        return f(VT_FIELDS_24);
    } else if constexpr (N == 25) {
        auto& [VT_FIELDS_25] = r;
        return f(VT_FIELDS_25);
    } else if constexpr (N == 26) {
        auto& [VT_FIELDS_26] = r;
        return f(VT_FIELDS_26);
    } else if constexpr (N == 27) {
        auto& [VT_FIELDS_27] = r;
        return f(VT_FIELDS_27);
    } else if constexpr (N == 28) {
        auto& [VT_FIELDS_28] = r;
        return f(VT_FIELDS_28);
    } else if constexpr (N == 29) {
        auto& [VT_FIELDS_29] = r;
        return f(VT_FIELDS_29);
    } else if constexpr (N == 30) {
        auto& [VT_FIELDS_30] = r;
        return f(VT_FIELDS_30);
    } else if constexpr (N == 31) {
        auto& [VT_FIELDS_31] = r;
        return f(VT_FIELDS_31);
    } else if constexpr (N == 32) {
        auto& [VT_FIELDS_32] = r;
        return f(VT_FIELDS_32);
    } else if constexpr (N == 33) {
        auto& [VT_FIELDS_33] = r;
        return f(VT_FIELDS_33);
    } else if constexpr (N == 34) {
        auto& [VT_FIELDS_34] = r;
        return f(VT_FIELDS_34);
    } else if constexpr (N == 35) {
        auto& [VT_FIELDS_35] = r;
        return f(VT_FIELDS_35);
    } else if constexpr (N == 36) {
        auto& [VT_FIELDS_36] = r;
        return f(VT_FIELDS_36);
    } else if constexpr (N == 37) {
        auto& [VT_FIELDS_37] = r;
        return f(VT_FIELDS_37);
    } else if constexpr (N == 38) {
        auto& [VT_FIELDS_38] = r;
        return f(VT_FIELDS_38);
    } else if constexpr (N == 39) {
        auto& [VT_FIELDS_39] = r;
        return f(VT_FIELDS_39);
    } else if constexpr (N == 40) {
        auto& [VT_FIELDS_40] = r;
        return f(VT_FIELDS_40);
    } else if constexpr (N == 41) {
        auto& [VT_FIELDS_41] = r;
        return f(VT_FIELDS_41);
    } else if constexpr (N == 42) {
        auto& [VT_FIELDS_42] = r;
        return f(VT_FIELDS_42);
    } else if constexpr (N == 43) {
        auto& [VT_FIELDS_43] = r;
        return f(VT_FIELDS_43);
    } else if constexpr (N == 44) {
        auto& [VT_FIELDS_44] = r;
        return f(VT_FIELDS_44);
    } else if constexpr (N == 45) {
        auto& [VT_FIELDS_45] = r;
        return f(VT_FIELDS_45);
    } else if constexpr (N == 46) {
        auto& [VT_FIELDS_46] = r;
        return f(VT_FIELDS_46);
    } else if constexpr (N == 47) {
        auto& [VT_FIELDS_47] = r;
        return f(VT_FIELDS_47);
    } else if constexpr (N == 48) {
        auto& [VT_FIELDS_48] = r;
        return f(VT_FIELDS_48);
    } else if constexpr (N == 49) {
        auto& [VT_FIELDS_49] = r;
        return f(VT_FIELDS_49);
    } else if constexpr (N == 50) {
        auto& [VT_FIELDS_50] = r;
        return f(VT_FIELDS_50);
    } else if constexpr (N == 51) {
        auto& [VT_FIELDS_51] = r;
        return f(VT_FIELDS_51);
    } else if constexpr (N == 52) {
        auto& [VT_FIELDS_52] = r;
        return f(VT_FIELDS_52);
    } else if constexpr (N == 53) {
        auto& [VT_FIELDS_53] = r;
        return f(VT_FIELDS_53);
    } else if constexpr (N == 54) {
        auto& [VT_FIELDS_54] = r;
        return f(VT_FIELDS_54);
    } else if constexpr (N == 55) {
        auto& [VT_FIELDS_55] = r;
        return f(VT_FIELDS_55);
    } else if constexpr (N == 56) {
        auto& [VT_FIELDS_56] = r;
        return f(VT_FIELDS_56);
    } else if constexpr (N == 57) {
        auto& [VT_FIELDS_57] = r;
        return f(VT_FIELDS_57);
    } else if constexpr (N == 58) {
        auto& [VT_FIELDS_58] = r;
        return f(VT_FIELDS_58);
    } else if constexpr (N == 59) {
        auto& [VT_FIELDS_59] = r;
        return f(VT_FIELDS_59);
    } else if constexpr (N == 60) {
        auto& [VT_FIELDS_60] = r;
        return f(VT_FIELDS_60);
    } else if constexpr (N == 61) {
        auto& [VT_FIELDS_61] = r;
        return f(VT_FIELDS_61);
    } else if constexpr (N == 62) {
        auto& [VT_FIELDS_62] = r;
        return f(VT_FIELDS_62);
    } else if constexpr (N == 63) {
        auto& [VT_FIELDS_63] = r;
        return f(VT_FIELDS_63);
    } else if constexpr (N == 64) {
        auto& [VT_FIELDS_64] = r;
        return f(VT_FIELDS_64);
    }
}

}  // namespace vt::reflect

#undef VT_FIELDS_1
#undef VT_FIELDS_2
#undef VT_FIELDS_3
#undef VT_FIELDS_4
#undef VT_FIELDS_5
#undef VT_FIELDS_6
#undef VT_FIELDS_7
#undef VT_FIELDS_8
#undef VT_FIELDS_9
#undef VT_FIELDS_10
#undef VT_FIELDS_11
#undef VT_FIELDS_12
#undef VT_FIELDS_13
#undef VT_FIELDS_14
#undef VT_FIELDS_15
#undef VT_FIELDS_16
#undef VT_FIELDS_17
#undef VT_FIELDS_18
#undef VT_FIELDS_19
#undef VT_FIELDS_20
#undef VT_FIELDS_21
#undef VT_FIELDS_22
#undef VT_FIELDS_23
#undef VT_FIELDS_24
#undef VT_FIELDS_25
#undef VT_FIELDS_26
#undef VT_FIELDS_27
#undef VT_FIELDS_28
#undef VT_FIELDS_29
#undef VT_FIELDS_30
#undef VT_FIELDS_31
#undef VT_FIELDS_32
#undef VT_FIELDS_33
#undef VT_FIELDS_34
#undef VT_FIELDS_35
#undef VT_FIELDS_36
#undef VT_FIELDS_37
#undef VT_FIELDS_38
#undef VT_FIELDS_39
#undef VT_FIELDS_40
#undef VT_FIELDS_41
#undef VT_FIELDS_42
#undef VT_FIELDS_43
#undef VT_FIELDS_44
#undef VT_FIELDS_45
#undef VT_FIELDS_46
#undef VT_FIELDS_47
#undef VT_FIELDS_48
#undef VT_FIELDS_49
#undef VT_FIELDS_50
#undef VT_FIELDS_51
#undef VT_FIELDS_52
#undef VT_FIELDS_53
#undef VT_FIELDS_54
#undef VT_FIELDS_55
#undef VT_FIELDS_56
#undef VT_FIELDS_57
#undef VT_FIELDS_58
#undef VT_FIELDS_59
#undef VT_FIELDS_60
#undef VT_FIELDS_61
#undef VT_FIELDS_62
#undef VT_FIELDS_63
#undef VT_FIELDS_64

namespace vt {

namespace tangent_detail {

// The record R<double> over another number type, when R is such a template.
template <class R>
struct Rebind {
    // There is no `as` here, so `ok` must be tested before `as` is named.
    static constexpr bool ok = false;
};
// Matches a record that is a template of one type parameter instantiated at double: HenonT<double>
// gives RT = HenonT. A plain struct, or the same template at another number type, falls back to
// the primary template.
template <template <class> class RT>
struct Rebind<RT<double>> {
    static constexpr bool ok = true;
    // The same record over N: for HenonT<double>, as<Dual<2>> is HenonT<Dual<2>>, with its fields
    // in the same order.
    template <class N>
    using as = RT<N>;
};

// The field that outlet j's value is, for each outlet; -1 where it is not a
// double field of the record.
template <class R, std::size_t D, class Outlets>
constexpr std::array<int, D> outlet_fields(const Outlets& outlets) {
    // Starts at -1, so an outlet with no value, an int outlet or one whose value is not matched
    // below is recognised by differentiable().
    std::array<int, D> at{};
    for (int& a : at) a = -1;
    // A pointer to member cannot be turned into a field index directly, so a probe record stands
    // in: the member is applied to it and the resulting address is compared with the address of
    // each field. Its values do not matter.
    R probe{};
    // With fields ob, x, y, om and outlets that send x and y, the result is {1, 2}.
    reflect::with_fields<reflect::field_count<R>()>(probe, [&](auto&... field) {
        int k = 0;
        auto match = [&](auto& f) {
            // Fields of other types are left out at compile time, since comparing their addresses
            // with a double's would not compile.
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(f)>, double>)
                for (std::size_t j = 0; j < D; ++j)
                    if (outlets[j].value && !outlets[j].is_int && &(probe.*outlets[j].value) == &f) at[j] = k;
            // Counts every field, not just the doubles, because tangent() uses the same numbering
            // for its index K. Inside the if constexpr, the index would slip after the first field
            // that is not a double. The comma fold below runs left to right, which keeps k in
            // declaration order.
            ++k;
        };
        (match(field), ...);
    });
    return at;
}

// The outlet whose value field K is, or -1.
template <std::size_t D>
constexpr int outlet_of(const std::array<int, D>& at, int k) {
    // The inverse lookup of outlet_fields: with at = {1, 2}, field 2 gives outlet 1, while field 0
    // gives -1 and is then copied without being an input.
    for (std::size_t j = 0; j < D; ++j)
        if (at[j] == k) return static_cast<int>(j);
    return -1;
}

// Field K of the record into the Dual one: outlet j's value as input j,
// from state[j] when state is given.
template <std::size_t D, int J, class S, class T>
inline void copy_field(const S& from, T& to, const double* state, std::array<const Dual<D>*, D>& sent) {
    // J is a template argument, so the branch is picked at compile time for each field and only
    // has to compile for the types that field has.
    if constexpr (J >= 0) {
        // `state` is indexed by outlet, not by field, and replaces just the outlets' values; the
        // remaining fields still come from the instance.
        to = Dual<D>::input(state ? state[J] : from, J);
        // Keeps the address, not the value: the step updates the record in place, so after it runs
        // this pointer reads the next value and its derivatives. The Dual record must therefore
        // stay where it is until the results are read.
        sent[J] = &to;
    } else if constexpr (std::is_same_v<S, double> && std::is_same_v<T, Dual<D>>) {
        // A double that no outlet sends, such as a parameter or a clock, goes in by its value
        // alone, without an input index: the Jacobian has no column for it.
        to = Dual<D>(from);
    } else {
        // Fields whose type does not depend on the number type, such as handles, ints and bytes. A
        // pointer is copied as a pointer, so the copy refers to the same object as the instance.
        to = from;
    }
}

}  // namespace tangent_detail

// Whether the step of table T (a generic lambda over its record) has a
// tangent map over the outlets: the record is a template over its number
// type, of plain fields, and every outlet sends one of its double fields.
template <const auto& T, const auto& Step>
constexpr bool differentiable() {
    using R = typename std::remove_cvref_t<decltype(T)>::Record;
    using tangent_detail::Rebind;
    // The number of outlets is at once the number of inputs, the number of results and the width
    // of the Dual.
    constexpr std::size_t D = T.outlets.size();
    // The order of the tests matters: each later condition is instantiated only if the earlier
    // ones let it through. Here a record without Rebind's `as` is turned away before `as` is named
    // below.
    if constexpr (!Rebind<R>::ok || D == 0) {
        return false;
    } else if constexpr (reflect::field_count<R>() > reflect::max_fields) {
        // Must come before outlet_fields is used, whose call of with_fields would otherwise stop
        // the build on its assertion.
        return false;
    } else if constexpr (!std::is_invocable_v<decltype(Step), typename Rebind<R>::template as<Dual<D>>*>) {
        // A step written for the double record alone cannot be called with the Dual one and gets
        // no tangent map. For a generic lambda with a deduced return type this test instantiates
        // the body, so an operation in it that Dual does not support is a compile error, not a
        // false.
        return false;
    } else {
        // One outlet without a double field behind it rules out the whole map; define() then
        // passes a null tangent and addtangent is not called.
        for (int a : tangent_detail::outlet_fields<R, D>(T.outlets))
            if (a < 0) return false;
        return true;
    }
}

// The tangent map (plugin.h's Tangent): the Jacobian of one step at the
// instance's state (or with the outlets' values at `state`), row i the
// derivatives of outlet i's next value, and, unless next is null, those
// next values, as the step computes them.
template <const auto& T, const auto& Step>
[[gnu::flatten]] unsigned tangent(Object* instance, const double* state, double* jacobian, double* next) {
    using R = typename std::remove_cvref_t<decltype(T)>::Record;
    // n is counted on the double record and used for the Dual one too. Both come from the same
    // template, so field K of one corresponds to field K of the other.
    constexpr std::size_t D = T.outlets.size(), n = reflect::field_count<R>();
    using N = Dual<D>;
    using RD = typename tangent_detail::Rebind<R>::template as<N>;
    // Worked out at compile time, because outlet_of's result becomes a template argument of
    // copy_field; static, so that the lambdas below can use it without a capture.
    static constexpr std::array<int, D> at = tangent_detail::outlet_fields<R, D>(T.outlets);
    // The cast relies on the instance being a record of this table's class, as Made<T>::make
    // creates it. The const reference keeps this function from writing to its fields.
    const R& x = *reinterpret_cast<const R*>(instance);
    // A local record that takes all the writes of the step. Each of its fields is assigned below
    // before the step reads it.
    RD y;
    std::array<const N*, D> sent{};
    reflect::with_fields<n>(x, [&](const auto&... from) {
        reflect::with_fields<n>(y, [&](auto&... to) {
            // Field K has its own pair of types and its own outlet, so the copy is unrolled over K
            // at compile time. The ties hold references, so std::get<K> reaches the fields
            // themselves, and the addresses stored in `sent` point into y, not into a temporary.
            [&]<std::size_t... K>(std::index_sequence<K...>, auto&& src, auto&& dst) {
                (tangent_detail::copy_field<D, tangent_detail::outlet_of(at, static_cast<int>(K))>(
                     std::get<K>(src), std::get<K>(dst), state, sent),
                 ...);
            }(std::make_index_sequence<n>{}, std::tie(from...), std::tie(to...));
        });
    });
    // Cleared just before the step, so that what is read at the end comes from this run and not
    // from earlier Dual arithmetic.
    dual_kinks() = 0;
    Step(&y);
    // Written row by row, so jacobian needs room for D × D doubles and next, when given, for D.
    // Take two outlets x and y at (2, 3) and a step that sets x to x·y and y to the old x:
    // jacobian becomes {3, 2, 1, 0} and next {6, 2}.
    for (std::size_t i = 0; i < D; ++i) {
        for (std::size_t j = 0; j < D; ++j) jacobian[i * D + j] = sent[i]->d[j];
        if (next) next[i] = sent[i]->v;
    }
    // The flag comes in addition to the results: jacobian and next have been filled in either way.
    return dual_kinks() ? TANGENT_KINK : 0u;
}

}  // namespace vt
