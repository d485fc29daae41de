#include "prj/ArcPrjFile.h"

#include "CoorSys.h"
#include "DataEngine.h"
#include "HostExceptions.h"
#include "TextFile.h"
#include "prj/ArcPrjText.h"

#include <exception>
#include <stdexcept>
#include <string>

namespace KESTO::Solvers {

bool WriteArcPrj(TextFile* f, GeoCoorSys* geoCoorSys, PrjCoorSys* prjCoorSys, SpatialAPI* dataAPI) {
    try {
        if (f == nullptr || geoCoorSys == nullptr || prjCoorSys == nullptr || dataAPI == nullptr) {
            throw std::invalid_argument("SetArcPrj needs a file, two systems and a data API");
        }
        prjCoorSys->InitUndefined();
        geoCoorSys->InitUndefined();
        // The text describes the data's own systems, not the two just reset.
        const GeoCoorSys* geo = dataAPI->getCoorSystem();
        const PrjCoorSys* prj = dataAPI->getProjection();
        f->SeekToBegin();
        if (geo == nullptr) {
            throw std::invalid_argument("the data has no geographic system");
        }
        if (geo->getCoorSysType() == -1) {
            return false;
        }
        if (prj == nullptr) {
            throw std::invalid_argument("the data has no projection");
        }
        const std::string text = ArcPrjText(*geo, *prj);
        f->WriteString(text);
        // Seeking writes out the buffered text, so that a full disk is reported here as the projection failure
        // it is, and not later by the caller's close.
        f->SeekToBegin();
        return true;
    } catch (...) {
        throw VLFileNotFoundException(u"Projection data not found", std::current_exception());
    }
}

}  // namespace KESTO::Solvers
