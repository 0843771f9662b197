#include "tremo/control/operations.h"

#include "tremo/edit/aued.h"
#include "tremo/edit/edfm.h"
#include "tremo/edit/edkl.h"
#include "tremo/edit/edmt.h"
#include "tremo/edit/edrv.h"
#include "tremo/edit/resp.h"
#include "tremo/edit/scal.h"
#include "tremo/filter/dcon.h"
#include "tremo/filter/f_filt.h"
#include "tremo/filter/t_filt.h"
#include "tremo/geometry/rsrt.h"
#include "tremo/geometry/sort.h"
#include "tremo/moveout/nmot.h"
#include "tremo/moveout/stak.h"
#include "tremo/statics/auts.h"
#include "tremo/statics/rese.h"
#include "tremo/statics/stat.h"
#include "tremo/statics/surf.h"

namespace {

Process* build_operation(def_cardtype card) {
    switch (card) {
        case SORT:
            return new Sort();
        case RSRT:
            return new Rsrt();
        case NMOT:
            return new Nmot();
        case STAK:
            return new Stak();
        case EDKL:
            return new Edkl();
        case EDMT:
            return new Edmt();
        case EDFM:
            return new Edfm();
        case EDRV:
            return new Edrv();
        case SCAL:
            return new Scal();
        case RESP:
            return new Resp();
        case AUED:
            return new Aued();
        case F_FILT:
            return new F_Filt();
        case T_FILT:
            return new T_Filt();
        case DCON:
            return new Dcon();
        case STAT:
            return new StatProc();
        case SURF:
            return new Surf();
        case AUTS:
            return new Auts();
        case RESE:
        case EDWA:
            return new Rese();
        default:
            return nullptr;
    }
}

OperationFactory g_factory = build_operation;

}  // namespace

Process* create_operation(def_cardtype card) {
    return g_factory(card);
}

void set_operation_factory(OperationFactory factory) {
    g_factory = factory ? factory : build_operation;
}
