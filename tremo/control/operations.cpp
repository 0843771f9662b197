#include "tremo/control/operations.h"

#include "tremo/moveout/nmot.h"
#include "tremo/moveout/stak.h"

namespace {

Process* build_operation(def_cardtype card) {
    switch (card) {
        case NMOT:
            return new Nmot();
        case STAK:
            return new Stak();
        default:
            return nullptr;
    }
}

OperationFactory g_factory = build_operation;

}  // namespace

Process* create_operation(def_cardtype card) { return g_factory(card); }

void set_operation_factory(OperationFactory factory) {
    g_factory = factory ? factory : build_operation;
}
