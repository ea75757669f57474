/*
 * Draws the wizard's small pictures with QPainter calls and keeps them in one shared list. The
 * constructor goes through the indices from 0 up to imgCount, has DrawImage make a picture for
 * each and adds it to ilImages16, so a picture's place in the list equals its ImageRole value.
 * DrawImage picks a case by index and composes it from the shape helpers, which work on one
 * painter and leave their last pen and brush set on it. The module publishes itself through
 * QRBImagesDM, which is null when no module exists.
 */
#include "wizard/QRBImagesDMUnit.h"

#include <QPainter>
#include <QPainterPath>

TQRBImagesDM* QRBImagesDM = nullptr;

namespace {

QPen Pen(QColor colour, qreal width = 1.0) {
    QPen pen(colour, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// A sheet of paper with a folded corner and a few text lines.
void Sheet(QPainter& p, QColor paper, QColor edge, QColor lines) {
    QPainterPath page;
    // The coordinates end in .5 because a line of width 1 centred there covers exactly one pixel
    // row: y = 0.5 covers 0 to 1. Whole numbers would be smeared over two rows by the
    // antialiasing.
    page.moveTo(2.5, 0.5);
    page.lineTo(10.5, 0.5);
    page.lineTo(13.5, 3.5);
    page.lineTo(13.5, 15.5);
    page.lineTo(2.5, 15.5);
    page.closeSubpath();
    p.setPen(Pen(edge));
    p.setBrush(paper);
    p.drawPath(page);
    p.drawLine(QPointF(10.5, 0.5), QPointF(10.5, 3.5));
    p.drawLine(QPointF(10.5, 3.5), QPointF(13.5, 3.5));
    p.setPen(Pen(lines));
    // Gives four text lines, at y = 6.5, 8.5, 10.5 and 12.5.
    for (int y = 6; y <= 12; y += 2) p.drawLine(QPointF(4.5, y + 0.5), QPointF(11.5, y + 0.5));
}

// A round badge filled with a colour, for the status pictures.
void Badge(QPainter& p, QColor fill, QColor edge) {
    p.setPen(Pen(edge));
    p.setBrush(fill);
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
}

void Tick(QPainter& p, QColor colour, qreal width, QPointF a, QPointF b, QPointF c) {
    p.setPen(Pen(colour, width));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF{a, b, c});
}

// The box corners are the centres of the round line ends, so the strokes reach half the width
// beyond it. A box from 5 to 11 with width 2.2 covers 3.9 to 12.1.
void Cross(QPainter& p, QColor colour, qreal width, QRectF box) {
    p.setPen(Pen(colour, width));
    p.drawLine(box.topLeft(), box.bottomRight());
    p.drawLine(box.topRight(), box.bottomLeft());
}

// A question mark made of strokes (no font is needed to draw it).
void Question(QPainter& p, QColor colour, qreal width, qreal cx, qreal top) {
    p.setPen(Pen(colour, width));
    // drawPath fills even an open path, and the shape drawn before has left its own brush on the
    // painter.
    p.setBrush(Qt::NoBrush);
    QPainterPath hook;
    hook.moveTo(cx - 2.5, top + 2.5);
    hook.cubicTo(cx - 2.5, top - 0.5, cx + 3, top - 0.5, cx + 3, top + 2.5);
    hook.cubicTo(cx + 3, top + 4.5, cx, top + 4.5, cx, top + 7);
    p.drawPath(hook);
    p.setBrush(colour);
    // Without an outline the dot's radius is exactly width * 0.7. For cx 8, top 3 and width 2 the
    // hook ends at (8, 10) and the dot sits at (8, 13) with radius 1.4.
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(cx, top + 10), width * 0.7, width * 0.7);
}

// A certificate: a card with text lines and a round seal at the bottom right.
void Certificate(QPainter& p, QColor card, QColor edge, QColor seal, bool dashed) {
    QPen pen = Pen(edge);
    if (dashed) pen.setStyle(Qt::DashLine);
    p.setPen(pen);
    p.setBrush(card);
    p.drawRect(QRectF(0.5, 2.5, 15, 10));
    p.setPen(Pen(dashed ? QColor(160, 160, 160) : QColor(90, 110, 140)));
    p.drawLine(QPointF(2.5, 5.5), QPointF(10.5, 5.5));
    p.drawLine(QPointF(2.5, 7.5), QPointF(8.5, 7.5));
    // A dashed card has no seal, so the seal colour passed with it is not used.
    if (!dashed) {
        p.setPen(Pen(seal.darker(140)));
        p.setBrush(seal);
        // The ribbon goes first so that the seal, which reaches down to y = 13.5, covers its upper
        // edge at y = 12.
        p.drawPolygon(QPolygonF{{10.5, 12.0}, {9.5, 15.5}, {11.5, 14.5}, {13.5, 15.5}, {12.5, 12.0}});
        p.drawEllipse(QPointF(11.5, 10.5), 3.0, 3.0);
    }
}

}  // namespace

QImage TQRBImagesDM::DrawImage(int index) {
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before anything is painted.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    switch (index) {
        case imgPackageFailed:
            Sheet(p, QColor(255, 236, 236), QColor(150, 40, 40), QColor(230, 160, 160));
            Cross(p, QColor(210, 20, 20), 2.2, QRectF(6, 7, 8, 8));
            break;
        case imgPackageLoaded:
            Sheet(p, Qt::white, QColor(70, 90, 130), QColor(80, 130, 210));
            break;
        case imgFolder: {
            p.setPen(Pen(QColor(160, 120, 20)));
            p.setBrush(QColor(230, 185, 60));
            QPainterPath back;
            back.moveTo(0.5, 3.5);
            back.lineTo(5.5, 3.5);
            back.lineTo(7.0, 5.0);
            back.lineTo(15.5, 5.0);
            back.lineTo(15.5, 13.5);
            back.lineTo(0.5, 13.5);
            back.closeSubpath();
            p.drawPath(back);
            p.setBrush(QColor(250, 215, 100));
            // The front covers the back from y = 7.5 down, leaving the tab and a strip of the back
            // visible.
            p.drawPolygon(QPolygonF{{0.5, 13.5}, {2.5, 7.5}, {15.5, 7.5}, {15.5, 13.5}});
            break;
        }
        case imgAuthentic:
            Badge(p, QColor(40, 170, 60), QColor(20, 110, 35));
            Tick(p, Qt::white, 2.2, {4.0, 8.5}, {7.0, 11.5}, {12.0, 5.0});
            break;
        case imgNotAuthentic:
            Badge(p, QColor(215, 35, 35), QColor(140, 15, 15));
            Cross(p, Qt::white, 2.2, QRectF(5, 5, 6, 6));
            break;
        case imgUnknown:
            Badge(p, QColor(245, 170, 30), QColor(170, 110, 10));
            Question(p, Qt::white, 2.0, 8.0, 3.0);
            break;
        case imgWorkLog:
            // A bound notebook with lines and a pencil across it.
            p.setPen(Pen(QColor(40, 70, 130)));
            p.setBrush(QColor(235, 240, 255));
            p.drawRect(QRectF(2.5, 0.5, 11, 15));
            p.setBrush(QColor(60, 100, 180));
            p.drawRect(QRectF(2.5, 0.5, 2, 15));
            p.setPen(Pen(QColor(120, 150, 210)));
            for (int y = 4; y <= 12; y += 3) p.drawLine(QPointF(6.5, y + 0.5), QPointF(12.5, y + 0.5));
            p.setPen(Pen(QColor(200, 120, 20), 2.0));
            p.drawLine(QPointF(8.0, 14.0), QPointF(15.0, 7.0));
            break;
        case imgCertValid:
            Certificate(p, QColor(245, 250, 255), QColor(60, 90, 140), QColor(40, 170, 60), false);
            break;
        case imgCertExpired:
            Certificate(p, QColor(250, 248, 240), QColor(130, 110, 60), QColor(235, 150, 20), false);
            // Clock hands on the seal: the time is up.
            p.setPen(Pen(Qt::white, 1.2));
            // Both hands start at (11.5, 10.5), the seal centre fixed in Certificate; the two
            // places must move together.
            p.drawLine(QPointF(11.5, 10.5), QPointF(11.5, 8.5));
            p.drawLine(QPointF(11.5, 10.5), QPointF(13.0, 10.5));
            break;
        case imgCertRevoked:
            Certificate(p, QColor(255, 245, 245), QColor(140, 60, 60), QColor(200, 40, 40), false);
            p.setPen(Pen(QColor(210, 20, 20), 2.0));
            p.drawLine(QPointF(1.0, 14.5), QPointF(14.5, 1.0));
            break;
        case imgCertMissing:
            Certificate(p, QColor(250, 250, 250, 160), QColor(130, 130, 130), Qt::gray, true);
            Question(p, QColor(90, 90, 90), 1.6, 11.5, 4.0);
            break;
        // Indices 0 and 1 end here and give a fully transparent picture, which still takes its
        // place in the list.
        default:
            break;
    }
    // The painter must let go of the image before it is handed out.
    p.end();
    return image;
}

TQRBImagesDM::TQRBImagesDM() {
    // The order of the Add calls is what ties a picture to its role.
    for (int i = 0; i < imgCount; ++i) ilImages16.Add(DrawImage(i));
    QRBImagesDM = this;
}

TQRBImagesDM::~TQRBImagesDM() {
    // Clears the pointer only if it still points here, so a module created later stays published.
    if (QRBImagesDM == this) QRBImagesDM = nullptr;
}
