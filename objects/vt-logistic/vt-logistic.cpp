// vt-logistic: the logistic map x <- lambda x (1 - x).
#include "../family/map1d.h"

namespace {

using family::Map1DRecord;

// Supplies the step, start values and texts that the shared one-dimensional map class turns into
// an object. With lambda from 0 to 4, an x from 0 to 1 stays in that range; nothing clamps other
// values.
void logistic_step(Map1DRecord* x) { x->x = (x->lambda * x->x) * (1 - x->x); }

// x, then lambda. The first step gives 3.9 * 0.777 * 0.223, about 0.676.
constexpr double defaults[] = {0.777f, 3.9f};
constexpr family::Map1D<Map1DRecord> logistic{"vt-logistic",
                                              logistic_step,
                                              family::map1d_positions,
                                              defaults,
                                              {family::map1d_inlet_text, family::logistic_outlet_texts}};

}  // namespace

VT_EXPORT int main() {
    family::Map1DClass<Map1DRecord, logistic>::define();
    return 0;
}
