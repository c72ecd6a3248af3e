#pragma once

#include "QVParameterKind.h"

#include <string>

class QVDocument;
class QVParameter;
class QVPass;

// A new parameter of a kind with the given names, owned by the caller and in
// no list yet; none for a reserved or unknown kind. The frame kinds that read
// the document get the document; the transform kinds get the pass when it is
// a render pass and none otherwise.
QVParameter *CreateParameterOfKind(QVParameterKind::Type kind, const std::string &displayName,
                                   const std::string &variableName, QVDocument *document,
                                   QVPass *pass);

// A new parameter of a kind named by the kind's label, with the first free
// variable name of the kind's stem and a number from 1 up (time1, time2, ...;
// kinds sharing a stem share the numbers). Without a document, the
// application's current one; without a pass, that document's selected pass.
// None when there is no document or the kind is not in the table.
QVParameter *CreateParameter(QVParameterKind::Type kind, QVDocument *document = nullptr,
                             QVPass *pass = nullptr);
