#ifndef KELVRA_APPENGINE_H
#define KELVRA_APPENGINE_H

#include "uimain.h"

#include <QList>

class ClockEngine;
class NodeWidget;
class QTimer;

// The main window: one node box per processor node, refreshed by a timer from the measuring
// engine, with the three settings that the settings file and the options dialog keep.
class AppEngine : public UI_Main
{
    Q_OBJECT
public:
    AppEngine();
    ~AppEngine() override;

    bool init();
    void setAlwaysOnTop(bool on);
    bool loadConfig();
    bool saveConfig();

    int samplePeriod() const { return m_samplePeriod; }
    int fsbSpeed() const { return m_fsbSpeed; }
    bool alwaysOnTop() const { return m_alwaysOnTop; }
    ClockEngine *engine() const { return m_engine; }
    QTimer *timer() const { return m_timer; }
    const QList<NodeWidget *> &nodes() const { return m_nodes; }

protected:
    void mousePressEvent(QMouseEvent *event) override;

private slots:
    void onUpdateInfo();

private:
    ClockEngine *m_engine;
    QTimer *m_timer;
    QList<NodeWidget *> m_nodes; // does not own the boxes: they are children of m_frame
    int m_samplePeriod;
    int m_fsbSpeed;
    bool m_alwaysOnTop;
};

#endif // KELVRA_APPENGINE_H
