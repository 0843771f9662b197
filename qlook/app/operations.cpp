#include "qlook/app/operations.h"

#include "qlook/app/fields.h"

namespace qlook {

bool filter_built() { return false; }

void run_filter() {
    if (!filter_built()) not_available("Filtering");
}

}  // namespace qlook
