// The names of results and steps, from the table the outcome record's writer and reader share.
#include "veltrane/common/OutcomeNames.h"

#include "common/OutcomeRecordNames.h"

namespace veltrane {
namespace {

template <typename Names, typename Value>
const char* nameOf(const Names& names, Value value) {
    for (const auto& [name, named] : names) {
        if (named == value) return name;
    }
    return "";
}

}  // namespace

const char* resultName(UpdateResult result) { return nameOf(outcome_record::kResultNames, result); }

const char* stepName(UpdateStep step) { return nameOf(outcome_record::kStepNames, step); }

}  // namespace veltrane
