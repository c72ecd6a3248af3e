#include "QVEditorShaderStageView.h"

#include "QVShaderStage.h"

QVEditorShaderStageView::QVEditorShaderStageView(QVShaderStage *stage) : mStage(stage) {}

QVEditorShaderStageView::~QVEditorShaderStageView() = default;
