/*
 * Creates parameter objects from a kind number. CreateParameter is the convenient entry: it fills
 * in a missing document and pass, takes the label from the kind table and finds a free variable
 * name, then hands over to CreateParameterOfKind. That function does no naming or lookup of
 * defaults; it maps the number to a class and passes on the context the class needs.
 */
#include "QVParameterFactory.h"

#include "QVDocument.h"
#include "QVParameter.h"
#include "QVParameterAudioSpectrumSplit.h"
#include "QVParameterClock.h"
#include "QVParameterDate.h"
#include "QVParameterEditorFrame.h"
#include "QVParameterFloat1.h"
#include "QVParameterFloat2.h"
#include "QVParameterFloat3.h"
#include "QVParameterFloat4.h"
#include "QVParameterFrameDelta.h"
#include "QVParameterFrameNumber.h"
#include "QVParameterFrameResolution.h"
#include "QVParameterMouseSimple.h"
#include "QVParameterPrevFrame.h"
#include "QVParameterPrevPass.h"
#include "QVParameterTexture2D.h"
#include "QVParameterTime.h"
#include "QVParameterTransformMVP.h"
#include "QVParameterTransformModel.h"
#include "QVParameterTransformNormal.h"
#include "QVParameterTransformProjection.h"
#include "QVParameterTransformView.h"
#include "QVPass.h"
#include "QVRenderPass.h"
#include "Quorvane.h"

#include "v/v_Log.h"

#include <Poco/Format.h>

QVParameter *CreateParameterOfKind(QVParameterKind::Type kind, const std::string &displayName,
                                   const std::string &variableName, QVDocument *document,
                                   QVPass *pass) {
  const std::string &d = displayName;
  const std::string &n = variableName;
  // The cast yields null for a null pass as well as for a pass of another type, so transform
  // parameters may be constructed without a render pass.
  QVRenderPass *renderPass = dynamic_cast<QVRenderPass *>(pass);
  using T = v::ShaderParameterType;
  switch (kind) {
  case 0:
    return new QVParameterClock(d, n);
  case 1:
    return new QVParameterDate(d, n);
  case 2:
    return new QVParameterTime(d, n);
  case 5:
    return new QVParameterMouseSimple(d, n);
  case 12:
    return new QVParameterAudioSpectrumSplit(d, n);
  case 14:
    return new QVParameterFrameNumber(d, n, document);
  case 15:
    return new QVParameterFrameDelta(d, n);
  case 16:
    return new QVParameterFrameResolution(d, n, document);
  case 17:
    return new QVParameterEditorFrame(d, n);
  case 18:
    return new QVParameterPrevFrame(d, n, document);
  case 19:
    return new QVParameterPrevPass(d, n, document);
  case 20:
    return new QVParameterTransformModel(d, n, renderPass);
  case 21:
    return new QVParameterTransformNormal(d, n, renderPass);
  case 22:
    return new QVParameterTransformView(d, n, renderPass);
  case 23:
    return new QVParameterTransformProjection(d, n, renderPass);
  case 24:
    return new QVParameterTransformMVP(d, n, renderPass);
  case 25:
    // Kinds without a class of their own use QVParameter directly, so kind and uniform type have
    // to be passed in; the dedicated classes take only names and context.
    return new QVParameter(d, n, kind, T::Int1);
  case 26:
    return new QVParameter(d, n, kind, T::Int2);
  case 27:
    return new QVParameter(d, n, kind, T::Int3);
  case 28:
    return new QVParameter(d, n, kind, T::Int4);
  case 29:
    return new QVParameterFloat1(d, n);
  case 30:
    return new QVParameterFloat2(d, n);
  case 31:
    return new QVParameterFloat3(d, n);
  case 32:
    return new QVParameterFloat4(d, n);
  case 33:
    return new QVParameter(d, n, kind, T::FloatMat22);
  case 34:
    return new QVParameter(d, n, kind, T::FloatMat33);
  case 35:
    return new QVParameter(d, n, kind, T::FloatMat44);
  case 36:
    return new QVParameter(d, n, kind, T::Float4);
  case 37:
    return new QVParameterTexture2D(d, n);
  default:
    break;
  }
  // Kinds of the table whose classes this build does not have yet.
  if (FindParameterKind(kind)) {
    // Logged only for kinds the table lists; a number unknown to the table returns null silently.
    // Callers have to check for null in both cases.
    poco_warning(v::Log::GetLogger("qv"),
                 Poco::format("Parameter kind %d is not available!", static_cast<int>(kind)));
  }
  return nullptr;
}

QVParameter *CreateParameter(QVParameterKind::Type kind, QVDocument *document, QVPass *pass) {
  if (!document) {
    Quorvane *app = Quorvane::GetInstance();
    document = app ? app->GetCurrentDocument() : nullptr;
    if (!document) {
      return nullptr;
    }
  }
  if (!pass) {
    // Needs the document settled above. The result may still be of a type other than a render
    // pass, which the cast in CreateParameterOfKind sorts out.
    pass = document->GetSelectedPass();
  }
  const QVParameterKindInfo *info = FindParameterKind(kind);
  // Checked before the naming loop, which reads the stem from this entry.
  if (!info) {
    return nullptr;
  }
  std::string name;
  // Counts up from 1 and takes the first gap: with time1 and time3 in use the result is time2. The
  // name is only tested, not reserved, here.
  for (unsigned n = 1;; ++n) {
    name = info->shortName + std::to_string(n);
    if (!document->IsVariableNameUsed(name)) {
      break;
    }
  }
  // The label becomes the display name unchanged, so two parameters of one kind share it and
  // differ by variable name.
  return CreateParameterOfKind(kind, info->label, name, document, pass);
}
