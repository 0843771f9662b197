/*
 * Turns the kind of an operation card into a new object of the class that carries it out. Every
 * class is built from the run context alone, so the choice of class is the only thing decided
 * here.
 */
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
#include "tremo/migration/migr.h"
#include "tremo/moveout/nmot.h"
#include "tremo/moveout/stak.h"
#include "tremo/statics/auts.h"
#include "tremo/statics/rese.h"
#include "tremo/statics/stat.h"
#include "tremo/statics/surf.h"

// The object comes from a plain new and no pointer to it is kept here, so the caller takes it
// over.
Process* create_operation(def_cardtype card, RunContext& ctx) {
    switch (card) {
        case SORT:
            return new Sort(ctx);
        case RSRT:
            return new Rsrt(ctx);
        case NMOT:
            return new Nmot(ctx);
        case STAK:
            return new Stak(ctx);
        case MIGR:
            return new Migr(ctx);
        case EDKL:
            return new Edkl(ctx);
        case EDMT:
            return new Edmt(ctx);
        case EDFM:
            return new Edfm(ctx);
        case EDRV:
            return new Edrv(ctx);
        case SCAL:
            return new Scal(ctx);
        case RESP:
            return new Resp(ctx);
        case AUED:
            return new Aued(ctx);
        case F_FILT:
            return new F_Filt(ctx);
        case T_FILT:
            return new T_Filt(ctx);
        case DCON:
            return new Dcon(ctx);
        case STAT:
            return new StatProc(ctx);
        case SURF:
            return new Surf(ctx);
        case AUTS:
            return new Auts(ctx);
        // Both kinds share one class, and its constructor is not told which card was met.
        case RESE:
        case EDWA:
            return new Rese(ctx);
        // START, INPF, OUTFCARD, OUTFTEMP and END arrive here, as would a new kind without a case
        // of its own, so the caller must test for null.
        default:
            return nullptr;
    }
}
